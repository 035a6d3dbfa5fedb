// Renders the editor, the real class on a real processor, to PNG in the states
// a person should look at: just opened, after the start-up sweep, a note list
// open with a row hovered, a knob hovered with its read-out, and the glow at the
// height of a breath. It drives the editor the way the message loop would (its
// timer ticks and the controls' own mouse callbacks) but without the clock, so
// every run draws the same pixels.
//
// Usage: VellotapEditorPictures --out <folder> [--readme <file.png>] [--icon <file.png>]
// Each state is written to <folder>/<state>.png; --readme also writes the
// after-sweep picture to the given file (the README's picture), and the same
// drawn at scale 2 beside it (<file>@2x.png); --icon writes the application
// icon, the first tap's knobs after the sweep, 256 x 256.
//
// Drawn at scale 2 (as a host's content scale 2 or a desktop at scale 2 shows
// the editor) it writes after-sweep@2x.png and idle@2x.png: the window at rest,
// the opening flash long over and the pointer resting where IdlePicture.h says. The
// end-to-end test compares the real window at content scale 2 with the latter.
//
// It exits non-zero when a picture does not show what its state is about, read
// against the layout: so it also serves as a test.

#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tests/editor/ControlTestSupport.h"
#include "tools/CommandLine.h"
#include "tools/editor-pictures/IdlePicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
struct Failures
{
    void check (bool ok, const juce::String& what)
    {
        if (! ok)
        {
            std::cerr << "FAILED: " << what << "\n";
            ++count;
        }
    }

    int count = 0;
};

// Pointer events without a button held: moves, enters, exits and releases.
const juce::ModifierKeys noButton;

// Pixels of an area that differ between two pictures by more than a little in
// any channel, leaving out the rectangles in `except`.
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                   const juce::RectangleList<int>& except = {})
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (a.getBounds());
    int changed = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (except.containsPoint ({ x, y }))
                continue;

            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const auto delta =
                juce::jmax (std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                            std::abs (ca.getBlue() - cb.getBlue()));
            changed += delta > 6 ? 1 : 0;
        }

    return changed;
}

float changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds());
    return area.isEmpty() ? 0.0f : (float) changedPixels (a, b, area) / (float) (area.getWidth() * area.getHeight());
}

// The panel's face, well inside its rounded outline: the glow is cut out all
// over it, so what changes there between two pictures is the controls' doing.
juce::Rectangle<int> panelFace()
{
    return EditorLayout::panelBounds().toNearestInt().reduced (30);
}

float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += (double) pixels.getPixelColour (x, y).getBrightness();

    return (float) (sum / (double) area.getWidth() / (double) area.getHeight());
}

class EditorPictures
{
public:
    explicit EditorPictures (const juce::File& folder) : outputFolder (folder)
    {
        // Through the processor, as a host opens it.
        editor.reset (dynamic_cast<VELLOTAPAudioProcessorEditor*> (processor.createEditorIfNeeded()));

        if (editor != nullptr)
            editor->setVisible (true);
    }

    ~EditorPictures()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    int run (const juce::File& readmePicture, const juce::File& icon)
    {
        failures.check (editor != nullptr, "the processor made a VELLOTAPAudioProcessorEditor");
        if (editor == nullptr)
            return 1;

        const auto opened = shoot ("opened");

        for (int tick = 0; tick < 15; ++tick)
            tickOnce();

        const auto afterSweep = shoot ("after-sweep");
        failures.check (! editor->sweepActive, "the sweep is over after 15 ticks");
        // The mix handle is taller than the slider's band and spills over its top edge.
        juce::RectangleList<int> sweptControls (EditorLayout::mixTrack().bounds.expanded (2, 4));
        for (const auto& cell : EditorLayout::knobCells)
        {
            failures.check (changedShare (opened, afterSweep, cell.bounds) > 0.005f,
                            "the knobs of the cell at " + cell.bounds.toString() + " moved during the sweep");
            sweptControls.add (cell.bounds.expanded (2));
        }
        failures.check (changedShare (opened, afterSweep, EditorLayout::mixTrack().bounds) > 0.005f,
                        "the mix handle moved during the sweep");
        failures.check (changedPixels (opened, afterSweep, panelFace(), sweptControls) == 0,
                        "the sweep changes nothing on the panel but the knobs and the mix slider");

        const auto afterSweepTwice = shootTwice ("after-sweep");
        failures.check (detailOf (afterSweepTwice, (panelFace() * 2).reduced (20))
                            > detailOf (enlarged (afterSweep, afterSweepTwice.getWidth(), afterSweepTwice.getHeight()),
                                        (panelFace() * 2).reduced (20))
                                  * 1.1,
                        "the 2x picture is sharper than the 1x picture enlarged");

        if (readmePicture != juce::File())
        {
            write (afterSweep, readmePicture);
            write (afterSweepTwice, readmePicture.getSiblingFile (readmePicture.getFileNameWithoutExtension() + "@2x"
                                                                  + readmePicture.getFileExtension()));
        }

        shootIdle();

        if (icon != juce::File())
            writeIcon (icon);

        const auto listOpen = openList();
        const auto list = EditorLayout::listAreas[0];
        failures.check (changedShare (afterSweep, listOpen, list) > 0.5f, "the open list covers its area");
        failures.check (changedShare (afterSweep, listOpen, EditorLayout::toggleBounds (0)) > 0.2f
                            && changedShare (afterSweep, listOpen, EditorLayout::toggleBounds (2)) > 0.2f,
                        "the left column's toggles are hidden under the open list");
        failures.check (changedShare (afterSweep, listOpen, EditorLayout::toggleBounds (1)) < 0.01f,
                        "the right column's toggles are untouched");

        constexpr int row = 7; // "1/4"
        const auto rowHovered = hoverRow (row);
        const auto highlight =
            EditorLayout::hoveredRowArea (EditorLayout::listTextOrigins[0], row).getSmallestIntegerContainer();
        failures.check (changedShare (listOpen, rowHovered, highlight) > 0.1f, "the hovered row is highlighted");
        failures.check (changedPixels (listOpen, rowHovered, panelFace(), highlight.expanded (1)) == 0,
                        "nothing but the hovered row changes when the pointer moves onto it");
        closeList();

        const auto knobHovered = hoverFeedbackKnob();
        failures.check (changedShare (afterSweep, knobHovered, EditorLayout::infoLabelBounds) > 0.02f,
                        "the read-out shows under the hovered knob");
        failures.check (changedPixels (afterSweep, knobHovered, panelFace(), EditorLayout::infoLabelBounds) == 0,
                        "nothing but the read-out changes on the panel");
        unhover();

        const auto breathing = breatheToPeak();
        // The glow lies around the panel, not on it.
        const juce::Rectangle<int> besidePanel { 0, 150, 30, 150 };
        failures.check (meanBrightness (breathing, besidePanel) > meanBrightness (afterSweep, besidePanel) + 0.02f,
                        "the glow brightens the window beside the panel");
        failures.check (changedPixels (afterSweep, breathing, panelFace()) == 0, "the glow leaves the panel as it is");

        return failures.count == 0 ? 0 : 1;
    }

private:
    // What the message loop would do in 33 ms: the editor's tick and the glow's
    // own. The pointer glow is put where this tool's pointer is, since the
    // editor reads the real pointer (outside the window, or nowhere without a
    // display).
    void tickOnce()
    {
        editor->timerCallback();
        editor->glowOverlay->setGlowPosition (pointer.x / (float) editor->getWidth(),
                                              pointer.y / (float) editor->getHeight());
        editor->glowOverlay->timerCallback();
    }

    juce::Image snapshot (const juce::String& state)
    {
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        failures.check (picture.getWidth() == EditorLayout::editorWidth
                            && picture.getHeight() == EditorLayout::editorHeight,
                        state + " is " + juce::String (EditorLayout::editorWidth) + " x "
                            + juce::String (EditorLayout::editorHeight));
        return picture;
    }

    // A square around the first knob cell, drawn at the background's own scale
    // and scaled down, so that it is as sharp as the artwork allows.
    void writeIcon (const juce::File& file)
    {
        constexpr int iconSize = 256;
        const auto& cell = EditorLayout::knobCells[0];
        const auto side = cell.bounds.getHeight() + 9;
        const auto area = juce::Rectangle<int> (side, side).withCentre (cell.indicatorCentre().toInt());
        const auto drawn = editor->createComponentSnapshot (area, true, (float) EditorLayout::backgroundScale);
        const auto icon = drawn.rescaled (iconSize, iconSize, juce::Graphics::highResamplingQuality)
                              .convertedToFormat (juce::Image::ARGB);
        failures.check (icon.getWidth() == iconSize && icon.getHeight() == iconSize, "the icon is 256 x 256");
        write (icon, file);
    }

    // A picture of a state, also written out for a person to look at.
    juce::Image shoot (const juce::String& state)
    {
        auto picture = snapshot (state);
        write (picture, outputFolder.getChildFile (state + ".png"));
        return picture;
    }

    // The same drawn at scale 2, as <state>@2x.png.
    juce::Image shootTwice (const juce::String& state)
    {
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
        failures.check (picture.getWidth() == 2 * EditorLayout::editorWidth
                            && picture.getHeight() == 2 * EditorLayout::editorHeight,
                        state + " at scale 2 is twice the window's size");
        write (picture, outputFolder.getChildFile (state + "@2x.png"));
        return picture;
    }

    // The window left alone, the pointer resting beside the panel: the flash
    // over and the pointer glow settled to the last step of its colours.
    void shootIdle()
    {
        pointer = { (float) IdlePicture::pointerX, (float) IdlePicture::pointerY };

        for (int tick = 0; tick < 300; ++tick)
            tickOnce();

        failures.check (editor->glowOverlay->getModulationLevel() < 0.001f, "the opening flash is over");
        write (editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f),
               outputFolder.getChildFile (IdlePicture::fileName));
    }

    void write (const juce::Image& picture, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        failures.check (out.openedOk() && png.writeImageToStream (picture, out), "wrote " + file.getFullPathName());
        std::cout << file.getFullPathName() << "\n";
    }

    juce::Image openList()
    {
        auto& dropdown = *editor->noteDropdowns[0];
        const auto pressAt = dropdown.getLocalBounds().getCentre().toFloat();
        pointer = pressAt + dropdown.getPosition().toFloat();
        dropdown.mouseDown (mouseEventAt (dropdown, pressAt, leftButton));
        dropdown.mouseUp (mouseEventAt (dropdown, pressAt, noButton));
        failures.check (dropdown.isOpen, "a press opens delay 1's list");

        tickOnce();
        return snapshot ("list-open-no-hover");
    }

    // Through the editor, which routes the open list's pointer.
    juce::Image hoverRow (int row)
    {
        const auto origin = EditorLayout::listTextOrigins[0];
        pointer = { (float) origin.x + 12.0f, (float) (origin.y + EditorLayout::listRowSpacing * row + 6) };
        editor->mouseMove (mouseEventAt (*editor, pointer, noButton));
        failures.check (editor->noteDropdowns[0]->hoveredRow == row, "the pointer hovers row " + juce::String (row));

        tickOnce();
        return shoot ("list-open");
    }

    void closeList()
    {
        pointer = { 20.0f, 420.0f };
        editor->mouseDown (mouseEventAt (*editor, pointer, leftButton));
        editor->mouseUp (mouseEventAt (*editor, pointer, noButton));
        failures.check (! editor->noteDropdowns[0]->isOpen, "a press beside the list closes it");
    }

    juce::Image hoverFeedbackKnob()
    {
        auto& knob = *editor->feedbackKnobs[0];
        const auto handle = knob.getHandlePosition (knob.getProportion());
        pointer = handle + knob.getPosition().toFloat();
        knob.mouseEnter (mouseEventAt (knob, handle, noButton));
        failures.check (editor->hoveredControl == &knob, "the feedback knob is the hovered control");

        tickOnce();
        failures.check (editor->infoLabel.isVisible(), "the read-out is visible");
        std::cout << "read-out: " << editor->infoLabel.getText() << "\n";
        return shoot ("knob-hovered");
    }

    void unhover()
    {
        auto& knob = *editor->feedbackKnobs[0];
        knob.mouseExit (mouseEventAt (knob, { -5.0f, -5.0f }, noButton));
        pointer = { 20.0f, 420.0f };
        editor->mouseMove (mouseEventAt (*editor, pointer, noButton));
        tickOnce();
    }

    // With signal present the central glow breathes; the picture is taken at
    // the top of a breath, once the opening flash has long faded.
    juce::Image breatheToPeak()
    {
        // The pointer rests on the panel, where its own glow is cut out, so
        // the picture shows the breath alone.
        pointer = EditorLayout::panelBounds().getCentre();
        processor.signalPresent = true;
        auto& glow = *editor->glowOverlay;

        for (int tick = 0; tick < 90; ++tick)
            tickOnce();

        for (int tick = 0; tick < 90; ++tick)
        {
            const auto before = glow.getModulationLevel();
            tickOnce();
            if (glow.getModulationLevel() < before)
                break;
        }

        failures.check (glow.isBreathing() && glow.getModulationLevel() > 0.3f, "the glow is breathing");
        std::cout << "glow level: " << glow.getModulationLevel() << "\n";
        return shoot ("glow-breathing");
    }

    juce::File outputFolder;
    Failures failures;
    VELLOTAPAudioProcessor processor;
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor;
    juce::Point<float> pointer { 206.0f, 221.0f };
};
} // namespace

int main (int argc, char** argv)
{
    const CommandLine commandLine (argc, argv);
    const auto out = commandLine.valueOf ("--out");
    if (out.isEmpty())
    {
        std::cerr << "usage: VellotapEditorPictures --out <folder> [--readme <file.png>] [--icon <file.png>]\n";
        return 2;
    }

    const auto readme = commandLine.valueOf ("--readme");
    const auto icon = commandLine.valueOf ("--icon");
    const auto fileOrNone = [] (const juce::String& path)
    { return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path); };

    juce::ScopedJuceInitialiser_GUI framework;
    int result = 0;
    {
        EditorPictures pictures (juce::File::getCurrentWorkingDirectory().getChildFile (out));
        result = pictures.run (fileOrNone (readme), fileOrNone (icon));
    }
    return result;
}
