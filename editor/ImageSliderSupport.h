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

// The whole image into the integer rectangle of half its size around centre,
// every conversion truncating toward zero.
inline void drawHalfSize (juce::Graphics& g, const juce::Image& image, juce::Point<float> centre)
{
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    g.drawImage (image, (int) (centre.x - (float) w * 0.25f), (int) (centre.y - (float) h * 0.25f),
                 (int) ((float) w * 0.5f), (int) ((float) h * 0.5f), 0, 0, w, h);
}
} // namespace ImageSliderSupport
