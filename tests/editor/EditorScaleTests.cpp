// The editor on screens that enlarge it, and what its repaints cover.
//
// A host that sets a content scale puts the editor inside a window component
// of its own and scales it with AudioProcessorEditor::setScaleFactor, a
// transform; a desktop at display scale 2 scales the whole window instead, so
// the editor paints into a context that is scaled already. Both are built here
// the way they reach the editor.

#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/LinearImageSlider.h"
#include "editor/ModeToggle.h"
#include "editor/PhysicalPixels.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "tests/editor/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::ModifierKeys noButton;

// Records every area that the component or a child of it asks to repaint, in
// the component's coordinates, as a window's peer would collect them.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, true); }
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

// The window a host puts the editor in, and how its pixels come about.
class Screen
{
public:
    enum class Kind
    {
        // The editor scaled by setScaleFactor inside a host's window component,
        // which is drawn one to one (the VST3 wrapper, a host's content scale).
        contentScale,
        // The editor itself is the window's content; the window's peer scales
        // every drawing (the Standalone on a desktop at that scale).
        displayScale
    };

    Screen (VELLOTAPAudioProcessorEditor& e, Kind k, float s) : editor (e), kind (k), scale (s)
    {
        if (kind == Kind::contentScale)
        {
            window.addAndMakeVisible (editor);
            editor.setScaleFactor (scale);
            window.setSize (editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
        }
        else
        {
            window.setSize (PhysicalPixels::extent (editor.getWidth(), scale),
                            PhysicalPixels::extent (editor.getHeight(), scale));
        }

        window.setVisible (true);
        editor.setVisible (true);
        drawn().setCachedComponentImage (recorder = new RepaintRecorder (drawn()));
        recorder->areas.clear();
    }

    ~Screen()
    {
        drawn().setCachedComponentImage (nullptr);

        if (kind == Kind::contentScale)
        {
            window.removeChildComponent (&editor);
            editor.setScaleFactor (1.0f);
        }
    }

    int width() const { return window.getWidth(); }
    int height() const { return window.getHeight(); }

    // Everything, into a cleared picture of the window.
    juce::Image render()
    {
        juce::Image picture (juce::Image::ARGB, width(), height(), true);
        redraw (picture, juce::RectangleList<int> (picture.getBounds()));
        return picture;
    }

    // The screen pixels of the areas asked for since the last call, which are
    // then forgotten. The peer of a scaled window covers each area with whole
    // pixels of its own.
    juce::RectangleList<int> takeRequestedPixels()
    {
        juce::RectangleList<int> pixels;

        for (const auto& area : recorder->areas)
            pixels.add (kind == Kind::contentScale ? area : (area.toFloat() * scale).getSmallestIntegerContainer());

        recorder->areas.clear();
        pixels.clipTo (juce::Rectangle<int> (width(), height()));
        return pixels;
    }

    // What a window does with a repaint: the areas are cleared (the editor is
    // not opaque) and drawn again, and every other pixel stays as it was.
    void redraw (juce::Image& picture, const juce::RectangleList<int>& pixels)
    {
        for (const auto& r : pixels)
            picture.clear (r);

        juce::Graphics g (picture);
        g.reduceClipRegion (pixels);

        if (kind == Kind::displayScale)
            g.addTransform (juce::AffineTransform::scale (scale));

        drawn().paintEntireComponent (g, true);
    }

    // A point of the editor's layout in the window's pixels.
    juce::Point<float> toScreen (juce::Point<float> layoutPoint) const { return layoutPoint * scale; }

    juce::Component& drawn() { return kind == Kind::contentScale ? window : editor; }

    VELLOTAPAudioProcessorEditor& editor;
    const Kind kind;
    const float scale;
    juce::Component window;
    RepaintRecorder* recorder = nullptr; // owned by the component it records
};

juce::String nameOf (Screen::Kind kind)
{
    return kind == Screen::Kind::contentScale ? "content scale" : "display scale";
}

// Pixels of two same-sized pictures that differ by more than `tolerance` in
// any channel, and the area they lie in.
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance, juce::Rectangle<int>* where = nullptr)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> area;
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const auto delta =
                juce::jmax (std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                            std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()));

            if (delta > tolerance)
                area = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        }
    }

    if (where != nullptr)
        *where = area;

    return count;
}

class EditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);

        // Idle: past the sweep and the opening flash, the pointer glow settled.
        for (int tick = 0; tick < 400; ++tick)
            tickOnce();
    }

    // What the message loop does every 33 ms: the editor's tick and the glow's.
    void tickOnce()
    {
        editor->timerCallback();
        editor->glowOverlay->timerCallback();
    }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = *processor.parameters.getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    VELLOTAPAudioProcessor processor;
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor;
};

//==============================================================================
// One change as the host or the user makes it, then a tick of the loop.
struct Change
{
    juce::String name;
    std::function<void()> make;
};

// Every parameter change from the host, and every hover and list change: after
// each, the window redraws only what the editor asked to repaint, over the
// frame it showed, and that must be the full picture of the new state.
class EditorRepaints : public EditorOnScreen, public ::testing::WithParamInterface<std::tuple<Screen::Kind, float>>
{
protected:
    std::vector<Change> hostChanges()
    {
        std::vector<Change> changes;

        const auto add = [&] (const juce::String& id, std::initializer_list<float> values)
        {
            for (const auto v : values)
                changes.push_back ({ id + " to " + juce::String (v), [this, id, v] { setPlain (id, v); } });
        };

        for (const auto& tap : ParameterIds::taps)
        {
            add (tap.feedback, { 0.0f, 0.5f, 1.0f, 0.3f });
            add (tap.tone, { 0.0f, 0.5f, 1.0f, 0.13f });
            add (tap.volume, { 0.0f, 0.7f, 1.0f });
            add (tap.note, { 0.0f, 7.0f, 18.0f });
            add (tap.mode, { 1.0f, 2.0f, 0.0f });
            add (tap.enabled, { 0.0f, 1.0f });
        }

        add (ParameterIds::mix, { 0.0f, 0.5f, 1.0f, 0.25f });
        add (ParameterIds::tempoOverrideBpm, { 150.0f, 40.0f });
        return changes;
    }

    std::vector<Change> pointerChanges()
    {
        auto& e = *editor;
        const auto at = [] (juce::Component& c, juce::Point<float> p) { return mouseEventAt (c, p, noButton); };
        const auto editorPoint = [&e, at] (juce::Point<float> p) { return at (e, p); };

        std::vector<Change> changes;
        const auto add = [&] (const juce::String& name, std::function<void()> fn) { changes.push_back ({ name, fn }); };

        for (size_t tap = 0; tap < 4; ++tap)
        {
            auto* feedback = e.feedbackKnobs[tap];
            auto* level = e.volumeKnobs[tap];
            auto* toggle = e.modeToggles[tap].get();
            add ("pointer onto feedback " + juce::String (tap + 1), [=] { feedback->mouseEnter (at (*feedback, {})); });
            add ("its value moves while hovered", [this, tap] { setPlain (ParameterIds::taps[tap].feedback, 0.77f); });
            add ("pointer off it", [=] { feedback->mouseExit (at (*feedback, {})); });
            add ("pointer onto level " + juce::String (tap + 1), [=] { level->mouseEnter (at (*level, {})); });
            add ("pointer off it", [=] { level->mouseExit (at (*level, {})); });
            add ("pointer onto toggle " + juce::String (tap + 1), [=] { toggle->mouseEnter (at (*toggle, {})); });
            add ("pointer off it", [=] { toggle->mouseExit (at (*toggle, {})); });
        }

        auto* mix = e.mixSlider.get();
        add ("pointer onto the mix slider", [=] { mix->mouseEnter (at (*mix, {})); });
        add ("pointer off it onto the window", [=, &e] { e.mouseMove (editorPoint ({ 20.0f, 420.0f })); });

        for (const size_t tap : { (size_t) 0, (size_t) 3 })
        {
            auto* dropdown = e.noteDropdowns[tap];
            const auto origin = EditorLayout::listTextOrigins[tap];
            const auto rowPoint = [origin] (int row)
            { return juce::Point<float> ((float) origin.x + 12.0f, (float) (origin.y + 13 * row + 6)); };

            add ("list " + juce::String (tap + 1) + " opens",
                 [=] {
                     dropdown->mouseDown (mouseEventAt (*dropdown, { 10.0f, 10.0f }));
                 });

            for (const int row : { 0, 7, 18, 17, 18 })
                add ("hovers row " + juce::String (row), [=, &e] { e.mouseMove (editorPoint (rowPoint (row))); });

            add ("pointer leaves the list", [=, &e] { e.mouseMove (editorPoint ({ 200.0f, 420.0f })); });
            add ("back on row 18", [=, &e] { e.mouseMove (editorPoint (rowPoint (18))); });
            add ("row 18 picked", [=, &e] { e.mouseUp (mouseEventAt (e, rowPoint (18))); });
            add ("list opens again", [=] { dropdown->mouseDown (mouseEventAt (*dropdown, { 10.0f, 10.0f })); });
            add ("hovers row 3", [=, &e] { e.mouseMove (editorPoint (rowPoint (3))); });
            add ("a press beside it closes it", [=, &e] { e.mouseDown (mouseEventAt (e, { 200.0f, 420.0f })); });
        }

        add ("a banner comes",
             [&e]
             {
                 e.announcementBanner = std::make_unique<AnnouncementBanner>();
                 e.announcementBanner->setAnnouncement (
                     { "id", "info", "A title", "A message for the banner", "Read more", "https://example.com" });
                 e.addAndMakeVisible (*e.announcementBanner);
                 e.resized();
             });
        add ("pointer on its link",
             [&e, at] {
                 e.announcementBanner->mouseMove (at (*e.announcementBanner, { 250, 25 }));
             });
        add ("pointer on its close mark",
             [&e, at] {
                 e.announcementBanner->mouseMove (at (*e.announcementBanner, { 370, 25 }));
             });
        add ("pointer off both",
             [&e, at] {
                 e.announcementBanner->mouseMove (at (*e.announcementBanner, { 100, 25 }));
             });
        add ("the banner goes", [&e] { VELLOTAPAudioProcessorEditor::removeAnnouncementBanner (&e); });
        return changes;
    }

    // A picture drawn resampled (the half-size handles and toggles, the turned
    // indicators, anything at a scale) comes out a level or two different
    // where a repaint's area cuts across it: the framework steps its sample
    // positions along each run of the clip. A pixel left from another frame,
    // or one never drawn, is far more than 4 levels off.
    static constexpr int tolerance = 4;

    void expectEveryChangeRedrawnWhole (Screen& screen, const std::vector<Change>& changes)
    {
        auto frame = screen.render();
        screen.takeRequestedPixels();

        for (const auto& change : changes)
        {
            SCOPED_TRACE (change.name);
            change.make();
            tickOnce();

            screen.redraw (frame, screen.takeRequestedPixels());
            const auto whole = screen.render();
            juce::Rectangle<int> stale;
            EXPECT_EQ (differingPixels (frame, whole, tolerance, &stale), 0)
                << "stale or missing pixels in " << stale.toString();

            // The next change starts from a correct frame either way.
            frame = whole;
        }
    }
};

TEST_P (EditorRepaints, HostChangesRedrawEverythingTheyChange)
{
    Screen screen (*editor, std::get<0> (GetParam()), std::get<1> (GetParam()));
    expectEveryChangeRedrawnWhole (screen, hostChanges());
}

TEST_P (EditorRepaints, HoverAndListChangesRedrawEverythingTheyChange)
{
    Screen screen (*editor, std::get<0> (GetParam()), std::get<1> (GetParam()));
    expectEveryChangeRedrawnWhole (screen, pointerChanges());
}

// Idle, nothing asks for a repaint at all.
TEST_P (EditorRepaints, AnIdleWindowAsksForNothing)
{
    Screen screen (*editor, std::get<0> (GetParam()), std::get<1> (GetParam()));

    for (int tick = 0; tick < 60; ++tick)
        tickOnce();

    EXPECT_TRUE (screen.takeRequestedPixels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Screens, EditorRepaints,
                          ::testing::Combine (::testing::Values (Screen::Kind::contentScale,
                                                                 Screen::Kind::displayScale),
                                              ::testing::Values (1.0f, 2.0f)),
                          [] (const auto& info)
                          {
                              return (nameOf (std::get<0> (info.param)).replace (" ", "_") + "_"
                                      + juce::String (std::get<1> (info.param)).replace (".", "_"))
                                  .toStdString();
                          });

//==============================================================================
class EditorAtContentScale : public EditorOnScreen, public ::testing::WithParamInterface<float>
{
};

// The window is the scale times 413 x 442 and every pixel of it is drawn, the
// same as the editor drawn offline at that scale, and sharper than the 1x
// picture enlarged: the artwork is drawn from its full resolution.
TEST_P (EditorAtContentScale, FillsItsWindowWithTheEditorDrawnAtThatScale)
{
    const auto scale = GetParam();
    // Drawn offline: into a picture of the scaled size through a context with
    // the scale (createComponentSnapshot would stretch a fractional size to
    // whole pixels).
    const auto oneToOne = Screen (*editor, Screen::Kind::displayScale, 1.0f).render();
    const auto offline = Screen (*editor, Screen::Kind::displayScale, scale).render();
    Screen screen (*editor, Screen::Kind::contentScale, scale);

    EXPECT_EQ (screen.width(), PhysicalPixels::extent (EditorLayout::editorWidth, scale));
    EXPECT_EQ (screen.height(), PhysicalPixels::extent (EditorLayout::editorHeight, scale));

    const auto picture = screen.render();
    ASSERT_EQ (picture.getBounds(), offline.getBounds());

    // The artwork's own edge is not quite opaque, and a fractional size covers
    // its last row and column in part; everything else is drawn solid.
    const juce::Rectangle<int> inner ((int) ((float) EditorLayout::editorWidth * scale) - 1,
                                      (int) ((float) EditorLayout::editorHeight * scale) - 1);
    int blank = 0, seeThrough = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto alpha = picture.getPixelAt (x, y).getAlpha();
            blank += alpha == 0 ? 1 : 0;
            seeThrough += inner.contains (x, y) && alpha < 255 ? 1 : 0;
        }

    EXPECT_EQ (blank, 0);
    EXPECT_EQ (seeThrough, 0);

    juce::Rectangle<int> stale;
    EXPECT_EQ (differingPixels (picture, offline, 4, &stale), 0) << stale.toString();

    if (scale > 1.0f)
    {
        const auto panel = (EditorLayout::panelBounds() * scale).toNearestInt().reduced (juce::roundToInt (20 * scale));
        const auto sharp = detailOf (picture, panel);
        const auto soft = detailOf (enlarged (oneToOne, picture.getWidth(), picture.getHeight()), panel);
        EXPECT_GT (sharp, soft * 1.1) << "drawn " << sharp << ", enlarged " << soft;
    }
}

// The pointer reaches every control where the layout draws it, and drags and
// the note list work in the layout's own pixels, at every scale.
TEST_P (EditorAtContentScale, PointerPositionsMapBackToTheLayout)
{
    const auto scale = GetParam();
    Screen screen (*editor, Screen::Kind::contentScale, scale);
    auto& window = screen.window;

    struct Target
    {
        juce::String name;
        juce::Point<float> layoutPoint;
        juce::Component* control;
    };

    std::vector<Target> targets;

    for (size_t tap = 0; tap < 4; ++tap)
    {
        const auto& cell = EditorLayout::knobCells[tap];
        const auto proportionOf = [] (juce::Slider& s) { return (float) s.valueToProportionOfLength (s.getValue()); };
        const auto n = juce::String (tap + 1);
        targets.push_back ({ "feedback " + n, cell.feedbackHandleCentre (proportionOf (*editor->feedbackKnobs[tap])),
                             editor->feedbackKnobs[tap] });
        targets.push_back (
            { "tone " + n, cell.toneHandleCentre (proportionOf (*editor->toneKnobs[tap])), editor->toneKnobs[tap] });
        targets.push_back ({ "level " + n, cell.indicatorCentre(), editor->volumeKnobs[tap] });
        targets.push_back ({ "toggle " + n, EditorLayout::toggleBounds ((int) tap).getCentre().toFloat(),
                             editor->modeToggles[tap].get() });
        targets.push_back (
            { "note " + n, EditorLayout::dropdownBounds[tap].getCentre().toFloat(), editor->noteDropdowns[tap] });
    }

    const auto mix = EditorLayout::mixTrack();
    targets.push_back (
        { "mix",
          mix.handleCentre ((float) editor->mixSlider->valueToProportionOfLength (editor->mixSlider->getValue()))
              + mix.bounds.getPosition().toFloat(),
          editor->mixSlider.get() });
    targets.push_back (
        { "the logo, on the window itself", EditorLayout::logoArea.getCentre().toFloat(), editor.get() });

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        EXPECT_EQ (window.getComponentAt (screen.toScreen (target.layoutPoint).roundToInt()), target.control);
    }

    // A drag 23 layout pixels up delay 1's feedback handle raises it by a third
    // of its 69 px track, whatever the scale.
    auto& knob = *editor->feedbackKnobs[0];
    auto& parameter = *processor.parameters.getParameter (ParameterIds::delay1Feedback);
    const auto before = parameter.getValue();
    const auto press = screen.toScreen (EditorLayout::knobCells[0].feedbackHandleCentre (before));
    const auto inKnob = [&] (juce::Point<float> windowPoint, juce::ModifierKeys mods)
    { return mouseEventAt (window, windowPoint, mods).getEventRelativeTo (&knob); };
    const juce::Point<float> up (0.0f, -23.0f * scale);

    knob.mouseDown (inKnob (press, leftButton));
    knob.mouseDrag (inKnob (press + up * 0.5f, leftButton));
    knob.mouseDrag (inKnob (press + up, leftButton));
    knob.mouseUp (inKnob (press + up, noButton));
    EXPECT_NEAR (parameter.getValue(), before + 23.0f / 69.0f, 0.011f);

    // The note list opens, follows the pointer row by row and picks "1/4".
    auto& dropdown = *editor->noteDropdowns[0];
    const auto inEditor = [&] (juce::Point<float> layoutPoint, juce::ModifierKeys mods)
    { return mouseEventAt (window, screen.toScreen (layoutPoint), mods).getEventRelativeTo (editor.get()); };
    const auto origin = EditorLayout::listTextOrigins[0];
    const juce::Point<float> quarterRow ((float) origin.x + 12.0f, (float) (origin.y + 13 * 7 + 6));

    dropdown.mouseDown (mouseEventAt (window, screen.toScreen (EditorLayout::dropdownBounds[0].getCentre().toFloat()))
                            .getEventRelativeTo (&dropdown));
    ASSERT_TRUE (dropdown.isOpen);
    editor->mouseMove (inEditor (quarterRow, noButton));
    EXPECT_EQ (dropdown.hoveredRow, 7);
    editor->mouseUp (inEditor (quarterRow, noButton));
    EXPECT_FALSE (dropdown.isOpen);
    EXPECT_EQ (processor.parameters.getParameter (ParameterIds::delay1Note)->getCurrentValueAsText(), "1/4");
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorAtContentScale, ::testing::Values (1.0f, 1.25f, 1.5f, 2.0f),
                          [] (const auto& info) { return juce::String (info.param).replace (".", "_").toStdString(); });
} // namespace
