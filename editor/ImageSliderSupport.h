#pragma once

#include "editor/VELLOTAPAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the knobs and the mix slider share: how they drive the editor's hover
// read-out, and how they draw a handle at half its pixel size.
namespace ImageSliderSupport
{
// The editor, when it is the control's parent; under any other parent the
// read-out calls are skipped and the control works on its own.
inline VELLOTAPAudioProcessorEditor* findEditor (juce::Component& control)
{
    return dynamic_cast<VELLOTAPAudioProcessorEditor*> (control.getParentComponent());
}

inline void pointerEntered (juce::Component& control)
{
    if (auto* editor = findEditor (control))
    {
        editor->hoveredControl = &control;
        editor->showInfoFor (&control);
    }
}

// Only the control whose read-out is shown hides it: the pointer may already
// have entered a neighbour that shares the cell.
inline void pointerLeft (juce::Component& control)
{
    if (auto* editor = findEditor (control); editor != nullptr && editor->hoveredControl == &control)
    {
        editor->hideInfo();
        editor->hoveredControl = nullptr;
    }
}

inline void pressed (juce::Component& control)
{
    if (auto* editor = findEditor (control))
    {
        editor->showInfoFor (&control);
        editor->hoveredControl = &control;
    }
}

// The integer rectangle of half the image's size around centre, every
// conversion truncating toward zero: where drawHalfSize puts the image.
inline juce::Rectangle<int> halfSizeArea (const juce::Image& image, juce::Point<float> centre)
{
    const auto w = (float) image.getWidth();
    const auto h = (float) image.getHeight();
    return { (int) (centre.x - w * 0.25f), (int) (centre.y - h * 0.25f), (int) (w * 0.5f), (int) (h * 0.5f) };
}

inline void drawHalfSize (juce::Graphics& g, const juce::Image& image, juce::Point<float> centre)
{
    const auto area = halfSizeArea (image, centre);
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                 image.getHeight());
}
} // namespace ImageSliderSupport
