#include "editor/VELLOTAPAudioProcessorEditor.h"

#include "BuildSettings.h"
#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/LinearImageSlider.h"
#include "editor/LinkOpener.h"
#include "editor/ModeToggle.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr int sweepTicks = 15;

// A bound control holds its parameter's value as the parameter's float range
// snaps it: 0.3 arrives as 0.29999998, which truncated would read "29%" and
// 0.4 would read "dark". Rounding to a thousandth of a percent first takes out
// that error, far below anything a step of the parameters can make, and keeps
// the truncation of real fractions (0.999 still reads 99%).
float percentOf (const juce::Slider& control)
{
    const auto percent = (float) (control.getValue() * 100.0);
    return std::round (percent * 1000.0f) / 1000.0f;
}

juce::String percentText (const juce::Slider& control)
{
    return juce::String ((int) percentOf (control)) + "%";
}

juce::String toneWord (const juce::Slider& control)
{
    const auto percent = percentOf (control);
    return percent < 40.0f ? "dark" : percent <= 60.0f ? "neutral" : "bright";
}

const juce::Component* pointerTo (const juce::Component* c)
{
    return c;
}

template <typename Control>
const juce::Component* pointerTo (const std::unique_ptr<Control>& c)
{
    return c.get();
}

// The tap number (1 to 4) of a control in one of the editor's arrays, 0 if absent.
template <typename Control, size_t N>
int tapOf (const std::array<Control, N>& controls, const juce::Component* control)
{
    for (size_t i = 0; i < N; ++i)
        if (pointerTo (controls[i]) == control)
            return (int) i + 1;

    return 0;
}
} // namespace

void VELLOTAPAudioProcessorEditor::timerCallback()
{
    if (glowOverlay != nullptr)
    {
        glowOverlay->setBreathing (processorRef.signalPresent.load());
        const auto mouse = getMouseXYRelative();
        glowOverlay->setGlowPosition ((float) mouse.x / (float) getWidth(), (float) mouse.y / (float) getHeight());
    }

    if (sweepActive)
        stepSweep();

    if (infoVisible && hoveredControl != nullptr)
    {
        showInfoFor (hoveredControl);
        repaintReadOut();
    }

    const auto overrideBpm = tempoSlider.getValue();
    auto tempo = processorRef.currentBpm.load();

    if (isTempoBoxTempo (overrideBpm))
        tempo = overrideBpm;
    else if (! (tempo > 0.0))
        tempo = VELLOTAPAudioProcessor::defaultBpm;

    const juce::String text ((int) tempo);

    if (text != tempoEditor.getText() && ! tempoEditor.hasKeyboardFocus (true))
        tempoEditor.setText (text, false);
}

// The knobs and the mix slider ease from 85 % of their values to their values
// over 15 ticks, without writing the parameters. A control whose parameter has
// moved since the editor opened (automation, a restored state, a drag) shows
// that value at once instead, and a control in the user's hand is left alone,
// so that no control ends the sweep disagreeing with its parameter.
void VELLOTAPAudioProcessorEditor::stepSweep()
{
    ++sweepTick;
    const auto e = juce::jmin (1.0f, (float) sweepTick / (float) sweepTicks);
    const auto f = 1.0f - (1.0f - e) * (1.0f - e);
    const bool finished = sweepTick >= sweepTicks;

    if (finished)
        sweepActive = false;

    for (size_t tap = 0; tap < 4; ++tap)
    {
        for (auto index : { tap, tap + 4, tap + 8, (size_t) 12 })
        {
            // The mix slider comes once, after delay 4.
            if (index == 12 && tap != 3)
                continue;

            auto* control = sweepControl (index);

            if (control == sweepDragWatch.dragged || control->isMouseButtonDown())
                continue;

            const auto target = sweepTargets[index];
            auto* parameter = sweepParameter (index);
            const auto current = parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : target;

            const auto before = control->getValue();

            if (finished || std::abs (current - target) > 1.0e-6f)
                control->setValue ((double) current, juce::dontSendNotification);
            else
                control->setValue ((double) (0.85f * target + (target - 0.85f * target) * f),
                                   juce::dontSendNotification);

            if (control->getValue() != before)
                repaintControl (*control);
        }
    }
}

// While a control is hovered the read-out follows its value on every tick.
// Only the read-out and the control can have changed, and only when the value
// or the text did, so their areas are repainted then rather than the whole
// window on every tick; the control's with a margin, since
// the controls paint their pictures unclipped around points near their edges.
void VELLOTAPAudioProcessorEditor::repaintReadOut()
{
    const auto* slider = dynamic_cast<const juce::Slider*> (hoveredControl);
    ReadOutShown now { hoveredControl, slider != nullptr ? slider->getValue() : 0.0, infoLabel.getText() };

    if (now == readOutShown)
        return;

    readOutShown = std::move (now);
    repaint (infoLabel.getBounds());

    if (hoveredControl->getParentComponent() == this)
        repaintControl (*hoveredControl);
}

// A value set without a notification reaches no valueChanged, which is where
// the controls repaint their pictures: only the control's bounds are repainted
// by the framework, and its handle may lie partly outside them.
void VELLOTAPAudioProcessorEditor::repaintControl (const juce::Component& control)
{
    repaint (control.getBounds().expanded (EditorLayout::controlPaintingMargin));
}

//==============================================================================
void VELLOTAPAudioProcessorEditor::showInfoFor (juce::Component* control)
{
    if (control == nullptr)
        return;

    juce::String text;

    if (const auto tap = tapOf (modeToggles, control))
    {
        auto* mode = processorRef.parameters.getRawParameterValue (ParameterIds::taps[(size_t) tap - 1].mode);

        if (mode == nullptr)
            return;

        const auto value = (int) mode->load();
        text = value == 0 ? "standard mode" : value == 1 ? "alternating mode" : "offset mode";
    }
    else if (const auto feedbackTap = tapOf (feedbackKnobs, control))
    {
        text =
            "DLY " + juce::String (feedbackTap) + " feedback " + percentText (*feedbackKnobs[(size_t) feedbackTap - 1]);
    }
    else if (const auto toneTap = tapOf (toneKnobs, control))
    {
        text = "DLY " + juce::String (toneTap) + " tone - " + toneWord (*toneKnobs[(size_t) toneTap - 1]);
    }
    else if (const auto levelTap = tapOf (volumeKnobs, control))
    {
        text = "DLY " + juce::String (levelTap) + " level " + percentText (*volumeKnobs[(size_t) levelTap - 1]);
    }
    else if (control == mixSlider.get())
    {
        text = "global mix " + percentText (*mixSlider);
    }
    else
    {
        return;
    }

    infoLabel.setText (text, juce::dontSendNotification);
    infoLabel.setVisible (true);
    infoVisible = true;
}

void VELLOTAPAudioProcessorEditor::hideInfo()
{
    infoLabel.setVisible (false);
    infoVisible = false;
}

void VELLOTAPAudioProcessorEditor::closeOtherDropdowns (CustomDropdown* keepOpen)
{
    for (auto* dropdown : noteDropdowns)
        if (dropdown != keepOpen && dropdown->isOpen)
            dropdown->closePopup();
}

juce::Rectangle<int> VELLOTAPAudioProcessorEditor::getLogoBounds() const
{
    return EditorLayout::logoArea;
}

CustomDropdown* VELLOTAPAudioProcessorEditor::getOpenDropdown() const
{
    for (auto* dropdown : noteDropdowns)
        if (dropdown->isOpen)
            return dropdown;

    return nullptr;
}

//==============================================================================
void VELLOTAPAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    if (auto* open = getOpenDropdown())
    {
        open->updateHoveredRow (e);
        return;
    }

    setMouseCursor (getLogoBounds().toFloat().contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor());

    // The pointer reaches the editor itself only where no control takes it.
    if (hoveredControl != nullptr)
    {
        hoveredControl = nullptr;
        hideInfo();
    }
}

void VELLOTAPAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (auto* open = getOpenDropdown())
    {
        // A press on the list waits for its release, which selects.
        if (! open->popupArea.contains (e.getPosition()))
            open->closePopup();

        return;
    }

    if (getLogoBounds().toFloat().contains (e.position))
    {
        const auto address = juce::String (BuildSettings::webPageUrl) + "/ui";

        if (linkOpener != nullptr)
            linkOpener (address);
        else
            LinkOpener::openInBrowser (address);
    }
}

void VELLOTAPAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (auto* open = getOpenDropdown())
        open->selectRowAt (e);
}
