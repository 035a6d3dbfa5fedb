#pragma once

#include "announcements/AnnouncementState.h"
#include "announcements/AnnouncementThreads.h"
#include "processor/DelayTap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// The plug-in's one processor. The framework's format wrappers create it through
// createPluginFilter(), once per instance and once more to describe the plug-in.
class VELLOTAPAudioProcessor : public juce::AudioProcessor
{
public:
    VELLOTAPAudioProcessor();
    ~VELLOTAPAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    struct NoteLength
    {
        float beats; // a bar is 4 beats whatever the host's time signature
        const char* name; // the note parameter's choice name, which host and editor show
    };

    // The note values the taps offer: row k is note choice k + 1, and choice 0
    // ("off") has no row. The parameter layout takes its choice names from here.
    // The triplet rows are written as fractions so that each holds the float
    // nearest to two thirds of its straight note.
    static constexpr std::array<NoteLength, 18> noteLengths { {
        { 4.0f, "1" },
        { 8.0f / 3.0f, "1T" },
        { 6.0f, "1D" },
        { 2.0f, "1/2" },
        { 4.0f / 3.0f, "1/2T" },
        { 3.0f, "1/2D" },
        { 1.0f, "1/4" },
        { 2.0f / 3.0f, "1/4T" },
        { 1.5f, "1/4D" },
        { 0.5f, "1/8" },
        { 1.0f / 3.0f, "1/8T" },
        { 0.75f, "1/8D" },
        { 0.25f, "1/16" },
        { 1.0f / 6.0f, "1/16T" },
        { 0.375f, "1/16D" },
        { 0.125f, "1/32" },
        { 1.0f / 12.0f, "1/32T" },
        { 0.1875f, "1/32D" },
    } };

    // The delay of one row of noteLengths in whole samples; 0 for a row outside the table.
    static int getDelaySamplesForNote (int noteRow, double bpm, double sampleRate);

    // The seed of tap `tapIndex` (0..3): each draws its own diffuser delays from it.
    static constexpr int getTapSeed (int tapIndex) { return 10000 + 7919 * tapIndex; }

    // The tempo the taps follow until the host reports one.
    static constexpr double defaultBpm = 120.0;

    // The data members below are built in this order and torn down in reverse,
    // work buffers first; keep the order when adding one. The two atomics are
    // written by the audio thread and read by the editor's timer.

    // True while channel 0 of the last block had an RMS above 0.001.
    std::atomic<bool> signalPresent { false };

private:
    // Counts live processors; when the last one goes it cancels and waits for
    // every announcement fetch still running, so no thread is left in this
    // module's code when the host unloads it. Torn down after announcementState.
    AnnouncementThreads::InstanceScope announcementThreadScope;

public:
    // The announcement list and its requests. Running fetches and queued reports
    // hold shares of their own and may outlive the processor.
    std::shared_ptr<AnnouncementState> announcementState = std::make_shared<AnnouncementState>();

    juce::AudioProcessorValueTreeState parameters;

private:
    std::array<DelayTap, 4> taps;

public:
    // The last positive tempo the host reported since prepareToPlay, defaultBpm until then.
    std::atomic<double> currentBpm { defaultBpm };

private:
    struct TapParameters
    {
        std::atomic<float>* note = nullptr;
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* feedback = nullptr;
        std::atomic<float>* tone = nullptr;
        std::atomic<float>* volume = nullptr;
    };

    // One parameter value as the engine reads it: copied from the parameter
    // state once per block, with a non-finite value (a host or a saved state
    // can hand one over) replaced by the parameter's default, so that it can
    // never reach the feedback lines.
    struct CheckedValue
    {
        const std::atomic<float>* source = nullptr;
        float fallback = 0.0f;
        std::atomic<float> value { 0.0f };
    };

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> tapBuffer;
    std::array<TapParameters, 4> tapParameters;
    std::atomic<float>* mixParameter = nullptr;

    // What tapParameters and mixParameter point at: five per tap, then mix.
    std::array<CheckedValue, 21> checkedValues;

    // The longest piece processBlock hands the engine in one go: the block size
    // of the last prepareToPlay, 0 before it and after releaseResources.
    int maximumPieceLength = 0;

    void updateTempoFromHost();
    void copyCheckedValues();
    int usableChannels (const juce::AudioBuffer<float>& buffer) const;
    // Runs one piece of at most the prepared size and returns sumOfSquares plus
    // the squares of the piece's output channel 0, added in sample order.
    float processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, float sumOfSquares);

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELLOTAPAudioProcessor)
};
