#include "editor/ModeToggle.h"

#include "editor/VELLOTAPAudioProcessorEditor.h"

ModeToggle::ModeToggle (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                        VELLOTAPAudioProcessorEditor& owner)
    : valueTreeState (state), parameterId (id), editor (owner)
{
    valueTreeState.addParameterListener (parameterId, this);

    if (auto* value = valueTreeState.getRawParameterValue (parameterId))
    {
        latestValue = value->load();
        currentMode = (int) latestValue.load();
    }
}

ModeToggle::~ModeToggle()
{
    valueTreeState.removeParameterListener (parameterId, this);
}

void ModeToggle::setImages (const juce::Image& standard, const juce::Image& alternating, const juce::Image& offset)
{
    standardImage = standard;
    alternatingImage = alternating;
    offsetImage = offset;
    repaint();
}

void ModeToggle::paint (juce::Graphics& g)
{
    const juce::Image* image = nullptr;

    switch (currentMode)
    {
        case 0:
            image = &standardImage;
            break;
        case 1:
            image = &alternatingImage;
            break;
        case 2:
            image = &offsetImage;
            break;
        default:
            return;
    }

    if (! image->isValid())
        return;

    // Drawn at the top-left corner whatever the bounds: the images are twice the on-screen size.
    const auto w = image->getWidth();
    const auto h = image->getHeight();
    g.drawImage (*image, 0, 0, w / 2, h / 2, 0, 0, w, h);
}

void ModeToggle::mouseDown (const juce::MouseEvent&)
{
    const auto next = (currentMode + 1) % 3;

    if (auto* parameter = valueTreeState.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
        parameter->endChangeGesture();
    }

    // The listener has already set currentMode, so the read-out names the new mode.
    editor.showInfoFor (this);
}

void ModeToggle::mouseEnter (const juce::MouseEvent&)
{
    editor.showInfoFor (this);
}

void ModeToggle::mouseExit (const juce::MouseEvent&)
{
    editor.hideInfo();
}

void ModeToggle::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != parameterId)
        return;

    // Kept for an update posted earlier from another thread, which must show
    // this value rather than its own older one.
    latestValue = newValue;

    if (juce::MessageManager::existsAndIsCurrentThread())
        showMode (newValue);
    else
        parameterUpdate.triggerAsyncUpdate();
}

void ModeToggle::showMode (float value)
{
    currentMode = (int) value;
    repaint();
}
