#include "processor/VELLOTAPAudioProcessor.h"

#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/SavedStateCheck.h"
#include "processor/ToneFilterLanes.h"

#include "BuildSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace
{
const juce::Identifier stateType { "Parameters" };

constexpr float signalPresentRms = 0.001f;
} // namespace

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
        taps[i].prepare (spec, getTapSeed ((int) i));

    dryBuffer.setSize (channels, samplesPerBlock);
    wetBuffer.setSize (channels, samplesPerBlock);
    // One stereo copy per tap: the taps' tone stages run together after all
    // their delay networks.
    tapBuffer.setSize (channels * (int) taps.size(), samplesPerBlock);

    const auto check = [this] (size_t index, const juce::String& id)
    {
        auto& checked = checkedValues[index];
        const auto* parameter = parameters.getParameter (id);
        checked.source = parameters.getRawParameterValue (id);
        checked.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
        return &checked.value;
    };

    for (size_t i = 0; i < tapParameters.size(); ++i)
    {
        const auto& ids = ParameterIds::taps[i];
        tapParameters[i] = { check (5 * i, ids.note), check (5 * i + 1, ids.mode), check (5 * i + 2, ids.feedback),
                             check (5 * i + 3, ids.tone), check (5 * i + 4, ids.volume) };
    }

    mixParameter = check (20, ParameterIds::mix);

    currentBpm.store (defaultBpm);
    maximumPieceLength = juce::jmax (0, samplesPerBlock);
}

void VELLOTAPAudioProcessor::releaseResources()
{
    dryBuffer.clear();
    wetBuffer.clear();
    tapBuffer.clear();
    maximumPieceLength = 0;
}

void VELLOTAPAudioProcessor::copyCheckedValues()
{
    for (auto& checked : checkedValues)
    {
        const float value = checked.source->load();
        checked.value.store (std::isfinite (value) ? value : checked.fallback, std::memory_order_relaxed);
    }
}

namespace
{
// A float is infinite or NaN exactly when its exponent bits are all set. Tested
// on the bits and applied as a mask, with no branch, the copy vectorises and
// costs what the plain copy did.
void copyFiniteSamples (float* destination, const float* source, int numSamples) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;

    for (int k = 0; k < numSamples; ++k)
    {
        std::uint32_t bits;
        std::memcpy (&bits, source + k, sizeof (bits));
        bits &= (bits & exponentBits) == exponentBits ? 0u : ~0u;
        std::memcpy (destination + k, &bits, sizeof (bits));
    }
}

// One output channel of a piece: the dry copy at its gain plus the wet signal at
// its gain, rounded as AudioBuffer::applyGain on the block and then addFrom
// would round them (a dry gain of 0 clears; a clear wet signal or a wet gain of
// 0 adds nothing). With addSquares, the squares of the output are added to
// `squares` in sample order in the same pass, where the sum's serial chain of
// additions runs alongside the mix instead of after it; returns `squares`.
// Kept out of line: inlined, GCC kept the running sum in memory and every
// sample paid a store and a load on the chain.
[[gnu::noinline]] float mixChannel (float* output, const float* dry, const float* wet, float dryGain, float wetGain,
                                    bool addWet, int numSamples, bool addSquares, float squares) noexcept
{
    const bool clearDry = dryGain == 0.0f;

    for (int k = 0; k < numSamples; ++k)
    {
        float sample = clearDry ? 0.0f : dry[k] * dryGain;

        if (addWet)
            sample = sample + wet[k] * wetGain;

        output[k] = sample;

        if (addSquares)
            squares += sample * sample;
    }

    return squares;
}
} // namespace

void VELLOTAPAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Before prepareToPlay and after releaseResources nothing is sized for a
    // block (some hosts call process on an inactive plug-in): pass it through.
    if (maximumPieceLength <= 0)
        return;

    const int numSamples = buffer.getNumSamples();

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2
        && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    if (buffer.getNumChannels() < 2)
        return;

    const int channels = usableChannels (buffer);

    if (channels < 2)
        return;

    updateTempoFromHost();
    copyCheckedValues();

    // Hosts may send a block longer than the prepared size (the framework's
    // wrappers pass on whatever they get): it runs in pieces that fit the work
    // buffers. The flag still reflects the whole block, as the host sent it,
    // so its squares are summed in sample order across the pieces.
    float sumOfSquares = 0.0f;

    for (int start = 0; start < numSamples; start += maximumPieceLength)
    {
        const int length = std::min (maximumPieceLength, numSamples - start);
        sumOfSquares = processPiece (buffer, start, length, sumOfSquares);
    }

    // Summed in float in sample order, not with AudioBuffer::getRMSLevel, which
    // sums in double and can land on the other side of the threshold.
    signalPresent.store (numSamples > 0 && std::sqrt (sumOfSquares / (float) numSamples) > signalPresentRms);
}

// A host may change the layout without preparing again; never reach past the
// channels of the block or those the work buffers were sized for.
int VELLOTAPAudioProcessor::usableChannels (const juce::AudioBuffer<float>& buffer) const
{
    return std::min ({ getTotalNumOutputChannels(), buffer.getNumChannels(), dryBuffer.getNumChannels() });
}

float VELLOTAPAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                            float sumOfSquares)
{
    const int channels = usableChannels (buffer);

    // One infinite or NaN input sample would stay in the feedback lines for
    // good: the dry copy takes silence in its place, and everything below,
    // the dry part of the output included, is made from that copy.
    for (int channel = 0; channel < channels; ++channel)
        copyFiniteSamples (dryBuffer.getWritePointer (channel), buffer.getReadPointer (channel, start), numSamples);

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

    const float mix = mixParameter->load();
    const float dryGain = 1.0f - mix;

    // With a wet part in the output, the tone stages mix it in themselves and
    // write the output directly. Otherwise the wet signal stays untouched and
    // marked clear (at a mix of 0 its sum would be thrown away), and the mix
    // below adds nothing to the dry part.
    if (anyShare && mix != 0.0f)
        return ToneFilterLanes::processAndMix (lanes, numSamples,
                                               { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1),
                                                 buffer.getWritePointer (0, start), buffer.getWritePointer (1, start),
                                                 dryGain, mix },
                                               sumOfSquares);

    if (anyShare || anyTone)
        ToneFilterLanes::process (lanes, numSamples);

    const bool addWet = mix != 0.0f && ! wetBuffer.hasBeenCleared();

    for (int channel = 0; channel < channels; ++channel)
        sumOfSquares = mixChannel (buffer.getWritePointer (channel, start), dryBuffer.getReadPointer (channel),
                                   wetBuffer.getReadPointer (channel), dryGain, mix, addWet, numSamples, channel == 0,
                                   sumOfSquares);

    return sumOfSquares;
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
    return new VELLOTAPAudioProcessorEditor (*this);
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
    if (! SavedStateCheck::isPlausible (data, sizeInBytes))
        return;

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

    // "nan", "inf" or words where a number belongs would reach the parameters
    // as they are (or as a range end); such a value restores as the default.
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (auto child : restored)
    {
        const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

        if (parameter != nullptr && child.hasProperty (valueProperty)
            && ! SavedStateCheck::isFiniteNumber (child.getProperty (valueProperty).toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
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
