/*
 * Places the editor's controls from the fixed numbers in EditorLayout and paints what lies beneath
 * them: the background and any open note list. The layout pass hands each dropdown its list area
 * and text origin, and the painting code reads those back, so drawing and row hit-testing share
 * one geometry. The stretched background is kept between frames and rebuilt when its source, area
 * or scale changes. Controls are dereferenced unchecked, so they must exist before the editor is
 * first sized or painted.
 */
#include "editor/VELLOTAPAudioProcessorEditor.h"

#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorColours.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/LinearImageSlider.h"
#include "editor/ModeToggle.h"
#include "editor/PhysicalPixels.h"

namespace
{
const juce::Colour plainBackground { 0xFF645240 };

// The arc arguments are already relative to the cell: tap 0's feedback track at window x 150 in a
// cell starting at x 101 arrives as 49. A null handle image gives a handle size of 0 x 0, which is
// how the level knobs are placed.
void placeKnob (ArcSlider& knob, const EditorLayout::KnobCell& cell, const EditorLayout::ArcArguments& a,
                const juce::Image& handle)
{
    knob.setBounds (cell.bounds);
    knob.setArcParameters (a.centreX, a.centreY, a.radiusX, a.radiusY, a.startX, a.startY, a.endX, a.endY, handle,
                           (float) handle.getWidth(), (float) handle.getHeight());
}
} // namespace

void VELLOTAPAudioProcessorEditor::resized()
{
    for (size_t tap = 0; tap < 4; ++tap)
    {
        noteDropdowns[tap]->setVisible (true);
        modeToggles[tap]->setVisible (true);
        feedbackKnobs[tap]->setVisible (true);
        toneKnobs[tap]->setVisible (true);
        volumeKnobs[tap]->setVisible (true);
    }

    mixSlider->setVisible (true);
    tempoEditor.setVisible (true);

    // The glow lies above every child, including one added after it.
    if (glowOverlay != nullptr)
    {
        glowOverlay->setBounds (0, 0, getWidth(), getHeight());
        glowOverlay->toFront (false);
    }

    placeAnnouncementBanner();

    for (size_t tap = 0; tap < 4; ++tap)
    {
        // Dropdowns 0 and 2 get the same list area and text origin, as do 1 and 3. The closed
        // dropdown compares listTextX to tell whether an open list covers it, so both of a column
        // must keep equal values.
        auto& dropdown = *noteDropdowns[tap];
        dropdown.setBounds (EditorLayout::dropdownBounds[tap]);
        dropdown.setPopupPosition (EditorLayout::listAreas[tap].getX(), EditorLayout::listAreas[tap].getY());
        dropdown.listTextX = EditorLayout::listTextOrigins[tap].x;
        dropdown.listTextY = EditorLayout::listTextOrigins[tap].y;

        const auto& cell = EditorLayout::knobCells[tap];

        if (tap == 0)
            feedbackKnobs[tap]->setName ("Delay1_Feedback");
        placeKnob (*feedbackKnobs[tap], cell, cell.feedbackArguments(), feedbackHandleImages[tap]);

        if (tap == 0)
            toneKnobs[tap]->setName ("Delay1_Tone");
        placeKnob (*toneKnobs[tap], cell, cell.toneArguments(), toneHandleImages[tap]);

        if (tap == 0)
            volumeKnobs[tap]->setName ("Delay1_Volume");
        placeKnob (*volumeKnobs[tap], cell, cell.levelArguments(), juce::Image());
    }

    // With the 71 x 36 handle the lead is 35 / 2 + 3 = 20, so the bounds become x 125, y 342, 185
    // x 30.
    mixSlider->setBounds (EditorLayout::mixTrack (EditorLayout::sizeOf (mixHandleImage)).bounds);
    // Visible but of no size, so after each layout pass it neither shows nor takes the mouse.
    tempoEditor.setBounds (0, 0, 0, 0);

    for (size_t tap = 0; tap < 4; ++tap)
        modeCombos[tap]->setBounds (EditorLayout::modeComboBounds[tap]);

    // The halves are whole numbers, so a 75 x 21 image gives 37 x 10. Without an image the toggles
    // keep the bounds they had.
    if (toggleStandardImage.isValid())
        for (size_t tap = 0; tap < 4; ++tap)
            modeToggles[tap]->setBounds (
                EditorLayout::toggleBounds ((int) tap, EditorLayout::sizeOf (toggleStandardImage)));

    infoLabel.setBounds (EditorLayout::infoLabelBounds);
}

void VELLOTAPAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);

    for (auto* dropdown : noteDropdowns)
        if (dropdown->isOpen)
            paintOpenList (g, *dropdown);
}

// The background is drawn stretched to the editor; done on every frame that
// costs a resampling of 1.6 million source pixels. The stretch is kept instead,
// at the screen's pixels (at scale 2 the artwork, made at three times the
// window's size, goes down to two thirds rather than to a third and up again),
// and copied one to one, which gives the same pixels. A new scale makes it again.
void VELLOTAPAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    if (! backgroundImage.isValid())
    {
        g.fillAll (plainBackground);
        return;
    }

    const auto area = getLocalBounds();
    const auto scale = PhysicalPixels::scaleOf (g);

    // Images compare by the pixel data they share, not by content, so assigning a different image
    // triggers a rebuild, while drawing into the same one would not.
    if (scaledBackgroundArea != area || scaledBackgroundScale != scale || scaledBackgroundSource != backgroundImage
        || ! scaledBackground.isValid())
    {
        scaledBackgroundSource = backgroundImage;
        scaledBackgroundArea = area;
        scaledBackgroundScale = scale;
        scaledBackground = juce::Image (juce::Image::ARGB, PhysicalPixels::extent (area.getWidth(), scale),
                                        PhysicalPixels::extent (area.getHeight(), scale), true);
        juce::Graphics kept (scaledBackground);
        // With this transform the drawing below stays in editor coordinates while filling the
        // whole pixel-sized image.
        kept.addTransform (juce::AffineTransform::scale (scale));
        kept.drawImage (backgroundImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    PhysicalPixels::drawOneToOne (g, scaledBackground, scale);
}

// The open list is no component: it is drawn here, beneath every child.
void VELLOTAPAudioProcessorEditor::paintOpenList (juce::Graphics& g, const CustomDropdown& dropdown) const
{
    const auto& area = dropdown.popupArea;

    if (area.getWidth() <= 0 || area.getHeight() <= 0 || ! dropdown.openListImage.isValid())
        return;

    g.drawImage (dropdown.openListImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto rows = dropdown.getNumItems();
    const juce::Point<int> textOrigin { dropdown.listTextX, dropdown.listTextY };

    // The highlight goes over the list picture and under the texts. For row 2 at origin (78, 126)
    // with a 78 x 36 image it lies at (74, 150.1), 39 x 18.
    if (dropdown.hoveredRow >= 0 && dropdown.hoveredRow < rows && dropdown.hoverRowImage.isValid())
        g.drawImage (dropdown.hoverRowImage,
                     EditorLayout::hoveredRowArea (textOrigin, dropdown.hoveredRow,
                                                   EditorLayout::sizeOf (dropdown.hoverRowImage)),
                     juce::RectanglePlacement::stretchToFit);

    g.setColour (dropdown.textColour.withMultipliedAlpha (EditorColours::dimmedAlpha));

    g.setFont (CustomDropdown::getListFont().withExtraKerningFactor (EditorLayout::listTextKerning));

    // Row r shows note choice r in the same 13 px step that getRowAt uses, so a press picks the
    // row drawn there.
    for (int row = 0; row < rows; ++row)
    {
        const auto text = CustomDropdown::getNoteText (row);

        if (text.isNotEmpty())
            g.drawText (text, EditorLayout::listTextArea (textOrigin, row, area.getWidth()), juce::Justification::left,
                        true);
    }
}
