#include "processor/VELLOTAPAudioProcessor.h"

#include "processor/ParameterIds.h"
#include "processor/ToneFilterLanes.h"

#include "BuildSettings.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier stateType { "Parameters" };

constexpr int firstTapSeed = 10000;
constexpr int tapSeedStep = 7919;
constexpr double defaultBpm = 120.0;
constexpr float signalPresentRms = 0.001f;
} // namespace

// The triplet rows are written as fractions so that each holds the float nearest
// to two thirds of its straight note.
const std::array<VELLOTAPAudioProcessor::NoteLength, 18> VELLOTAPAudioProcessor::noteLengths { {
    { 4.0f, "1 Bar" },
    { 8.0f / 3.0f, "1 Bar T" },
    { 6.0f, "1 Bar D" },
    { 2.0f, "2nd" },
    { 4.0f / 3.0f, "2nd T" },
    { 3.0f, "2nd D" },
    { 1.0f, "4th" },
    { 2.0f / 3.0f, "4th T" },
    { 1.5f, "4th D" },
    { 0.5f, "8th" },
    { 1.0f / 3.0f, "8th T" },
    { 0.75f, "8th D" },
    { 0.25f, "16th" },
    { 1.0f / 6.0f, "16th T" },
    { 0.375f, "16th D" },
    { 0.125f, "32nd" },
    { 1.0f / 12.0f, "32nd T" },
    { 0.1875f, "32nd D" },
} };

VELLOTAPAudioProcessor::VELLOTAPAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
}

VELLOTAPAudioProcessor::~VELLOTAPAudioProcessor() = default;

const juce::String VELLOTAPAudioProcessor::getName() const
{
    return BuildSettings::productName;
}

int VELLOTAPAudioProcessor::getDelaySamplesForNote (int noteRow, double bpm, double sampleRate)
{
    if (noteRow < 0 || noteRow >= (int) noteLengths.size())
        return 0;

    const double samples = (double) noteLengths[(size_t) noteRow].beats * (60000.0 / bpm) * sampleRate / 1000.0;

    // A host reporting a crawling tempo would push this past what an int holds,
    // and that conversion is undefined; the tap limits the delay far below it anyway.
    return (int) std::min (samples, (double) std::numeric_limits<int>::max());
}

void VELLOTAPAudioProcessor::updateTempoFromHost()
{
    auto* host = getPlayHead();

    if (host == nullptr)
        return;

    if (const auto position = host->getPosition())
        if (const auto bpm = position->getBpm())
            if (*bpm > 0.0)
                currentBpm.store (*bpm);
}

void VELLOTAPAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) channels };

    for (size_t i = 0; i < taps.size(); ++i)
        taps[i].prepare (spec, firstTapSeed + tapSeedStep * (int) i);

    dryBuffer.setSize (channels, samplesPerBlock);
    wetBuffer.setSize (channels, samplesPerBlock);
    // One stereo copy per tap: the taps' tone stages run together after all
    // their delay networks.
    tapBuffer.setSize (channels * (int) taps.size(), samplesPerBlock);

    for (size_t i = 0; i < tapParameters.size(); ++i)
    {
        const auto& ids = ParameterIds::taps[i];
        tapParameters[i] = { parameters.getRawParameterValue (ids.note), parameters.getRawParameterValue (ids.mode),
                             parameters.getRawParameterValue (ids.feedback), parameters.getRawParameterValue (ids.tone),
                             parameters.getRawParameterValue (ids.volume) };
    }

    mixParameter = parameters.getRawParameterValue (ParameterIds::mix);

    currentBpm.store (defaultBpm);
}

void VELLOTAPAudioProcessor::releaseResources()
{
    dryBuffer.clear();
    wetBuffer.clear();
    tapBuffer.clear();
}

void VELLOTAPAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int channels = getTotalNumOutputChannels();

    if (getTotalNumInputChannels() == 1 && channels >= 2 && buffer.getNumChannels() >= 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    if (buffer.getNumChannels() < 2)
        return;

    // The framework prepares again before a longer block; growing here would allocate.
    jassert (numSamples <= dryBuffer.getNumSamples() && channels <= buffer.getNumChannels());

    updateTempoFromHost();

    for (int channel = 0; channel < channels; ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    wetBuffer.clear();

    const double bpm = currentBpm.load();
    const double sampleRate = getSampleRate();

    // Each tap runs its delay network on its own copy of the dry signal; then
    // the tone stages of all the taps that ran go together, one tap per SIMD
    // lane, and sum into the wet signal at their levels, tap by tap in order.
    // Nothing passes between taps before the sum, so each tap's samples are what
    // it would give on its own.
    std::array<ToneFilterLanes::Lane, 4> lanes {};
    bool anyShare = false, anyTone = false;

    for (size_t i = 0; i < taps.size(); ++i)
    {
        const auto& tapParameter = tapParameters[i];
        const int note = (int) tapParameter.note->load();

        // A tap left out of a block keeps its lines exactly as they are, so its
        // echoes resume from there when a note is chosen again.
        if (note == 0)
            continue;

        const int mode = (int) tapParameter.mode->load();
        const float feedback = tapParameter.feedback->load();
        const float tone = tapParameter.tone->load();
        const float volume = tapParameter.volume->load();

        auto& tap = taps[i];
        tap.mode = mode;
        tap.tapIndex = (int) i;
        tap.setFeedback (feedback);
        tap.setTone (tone);
        tap.setDelaySamples (getDelaySamplesForNote (note - 1, bpm, sampleRate));

        const int first = (int) i * channels;

        if (channels == 2)
        {
            // The network reads the dry signal and writes the tap's own copy;
            // a tap that leaves its input as it is takes its share from the dry
            // signal itself.
            const auto* dryLeft = dryBuffer.getReadPointer (0);
            const auto* dryRight = dryBuffer.getReadPointer (1);
            auto* left = tapBuffer.getWritePointer (first);
            auto* right = tapBuffer.getWritePointer (first + 1);
            const auto filtered =
                tap.processDelayNetwork (dryLeft, dryRight, left, right, numSamples, 1.0f - 0.05f * (float) i);
            lanes[i] = filtered ? ToneFilterLanes::Lane { &tap.getToneFilter(), left, right, volume }
                                : ToneFilterLanes::Lane { nullptr, dryLeft, dryRight, volume };

            // A tap at level 0 adds nothing, not even a zero: the sum skips it.
            anyShare = anyShare || volume != 0.0f;
            anyTone = anyTone || filtered;
        }
        else
        {
            // The bus rule lets only stereo outputs through; anything else would
            // take the tap's own path, tone stage included.
            for (int channel = 0; channel < channels; ++channel)
                tapBuffer.copyFrom (first + channel, 0, dryBuffer, channel, 0, numSamples);

            juce::AudioBuffer<float> block (tapBuffer.getArrayOfWritePointers() + first, channels, numSamples);
            tap.process (block, 1.0f - 0.05f * (float) i);

            for (int channel = 0; channel < channels; ++channel)
                wetBuffer.addFrom (channel, 0, tapBuffer, first + channel, 0, numSamples, volume);
        }
    }

    // The wet signal is written only when some tap has a share in it: untouched,
    // it stays marked clear, and the mix below then adds nothing to the dry part.
    if (anyShare)
        ToneFilterLanes::process (lanes, numSamples, wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1));
    else if (anyTone)
        ToneFilterLanes::process (lanes, numSamples);

    const float mix = mixParameter->load();

    for (int channel = 0; channel < channels; ++channel)
    {
        buffer.applyGain (channel, 0, numSamples, 1.0f - mix);
        buffer.addFrom (channel, 0, wetBuffer, channel, 0, numSamples, mix);
    }

    // Summed in float in sample order, not with AudioBuffer::getRMSLevel, which
    // sums in double and can land on the other side of the threshold.
    const float* output = buffer.getReadPointer (0);
    float sumOfSquares = 0.0f;

    for (int k = 0; k < numSamples; ++k)
        sumOfSquares += output[k] * output[k];

    signalPresent.store (numSamples > 0 && std::sqrt (sumOfSquares / (float) numSamples) > signalPresentRms);
}

double VELLOTAPAudioProcessor::getTailLengthSeconds() const
{
    return 6.0;
}

bool VELLOTAPAudioProcessor::acceptsMidi() const
{
    return false;
}

bool VELLOTAPAudioProcessor::producesMidi() const
{
    return false;
}

bool VELLOTAPAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VELLOTAPAudioProcessor::createEditor()
{
    // The host's generic view serves until the skinned editor exists.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VELLOTAPAudioProcessor::hasEditor() const
{
    return true;
}

int VELLOTAPAudioProcessor::getNumPrograms()
{
    return 1;
}

int VELLOTAPAudioProcessor::getCurrentProgram()
{
    return 0;
}

void VELLOTAPAudioProcessor::setCurrentProgram (int)
{
}

const juce::String VELLOTAPAudioProcessor::getProgramName (int)
{
    return {};
}

void VELLOTAPAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void VELLOTAPAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VELLOTAPAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // A root written in another letter case is accepted, but the tree must keep
    // the type the parameter state was made with, or the next save would write
    // the foreign spelling back out.
    if (restored.getType() != stateType)
    {
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (restored, nullptr);
        restored = renamed;
    }

    parameters.replaceState (restored);
}

bool VELLOTAPAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();

    if (inputs > 2 || outputs > 2 || inputs == 0 || outputs == 0)
        return false;

    return outputs == 2;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VELLOTAPAudioProcessor();
}
