#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class VELLOTAPAudioProcessorEditor;

// The three-state image button of one tap's routing mode. Each press steps the
// mode by one (0 -> 1 -> 2 -> 0) as one host gesture; what it shows follows the
// parameter through its own listener.
class ModeToggle : public juce::Component, public juce::AudioProcessorValueTreeState::Listener
{
public:
    ModeToggle (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& parameterId,
                VELLOTAPAudioProcessorEditor& editor);
    ~ModeToggle() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void setImages (const juce::Image& standard, const juce::Image& alternating, const juce::Image& offset);

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String parameterId;
    VELLOTAPAudioProcessorEditor& editor;
    juce::Image standardImage;
    juce::Image alternatingImage;
    juce::Image offsetImage;
    int currentMode = 0;

private:
    void showMode (float value);

    // The last value the listener was given; parameter changes from other
    // threads are shown from it on the message thread, and the updater cancels
    // itself when the toggle goes.
    std::atomic<float> latestValue { 0.0f };

    struct ParameterUpdate : juce::AsyncUpdater
    {
        explicit ParameterUpdate (ModeToggle& t) : toggle (t) {}
        void handleAsyncUpdate() override { toggle.showMode (toggle.latestValue.load()); }
        ModeToggle& toggle;
    };

    ParameterUpdate parameterUpdate { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeToggle)
};
