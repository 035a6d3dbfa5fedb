/*
 * Runs the processor as an LV2 instance: create() checks the host's features and sets the
 * processor up, connectPort() stores the host's pointers, and run() uses them for a block.
 * Transport events and parameter ports are taken in before the audio is processed. save() and
 * restore() carry the processor's state as text under one key; the parameter tree they bring up to
 * date or replace belongs to the message thread, so off that thread its lock is held for the
 * change.
 */
#include "lv2/Lv2Plugin.h"

#include "lv2/Lv2Features.h"

#include "lv2/Lv2Uris.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>

namespace
{
// The host's largest block, when its options name one as a whole number.
juce::Optional<int> maximumBlockLengthIn (const LV2_Options_Option* options, const LV2_URID_Map& map)
{
    if (options == nullptr)
        return {};

    const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto int32 = map.map (map.handle, LV2_ATOM__Int);
    const auto int64 = map.map (map.handle, LV2_ATOM__Long);

    // The list ends at an entry whose key is 0 and whose value is null. An entry with the right
    // key but another type or size is passed over, and the search goes on.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;

        if (option->type == int32 && option->size == sizeof (int32_t))
            return (int) *static_cast<const int32_t*> (option->value);

        // Clamped before narrowing: 5000000000 becomes 2147483647, and a negative length becomes
        // 0, which create() replaces with the fallback.
        if (option->type == int64 && option->size == sizeof (int64_t))
            return (int) juce::jlimit<int64_t> (0, std::numeric_limits<int>::max(),
                                                *static_cast<const int64_t*> (option->value));
    }

    return {};
}

std::unique_ptr<VELLOTAPAudioProcessor> createProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    // The AudioProcessor constructor picks this type up, so it is set before the processor is made
    // and cleared afterwards, or a later processor could count as LV2 too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<VELLOTAPAudioProcessor> processor (dynamic_cast<VELLOTAPAudioProcessor*> (createPluginFilter()));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (Lv2Features::find (features, LV2_URID__map));

    // A NaN rate gets past the comparison with 0, since comparing with NaN gives false; isfinite()
    // catches it, and infinity as well.
    if (map == nullptr || sampleRate <= 0.0 || ! std::isfinite (sampleRate))
        return nullptr;

    const auto* options = static_cast<const LV2_Options_Option*> (Lv2Features::find (features, LV2_OPTIONS__options));
    const auto blockLength = maximumBlockLengthIn (options, *map).orFallback (fallbackBlockLength);

    // The constructor is private, out of reach for std::make_unique. A length of 0 or less becomes
    // 4096, as a missing one does.
    return std::unique_ptr<Lv2Plugin> (
        new Lv2Plugin (sampleRate, blockLength > 0 ? blockLength : fallbackBlockLength, *map));
}

// Members are built in the order the header declares them: the framework and its message thread
// come before the processor, and the processor before the parameter ports that refer to its
// parameters.
Lv2Plugin::Lv2Plugin (double sampleRate, int maximumBlockLength, const LV2_URID_Map& map)
    : processor (createProcessor()), parameterPorts (std::make_unique<Lv2ParameterPorts> (processor->parameters)),
      playHead (map, sampleRate), stateKey (map.map (map.handle, Lv2Uris::stateKey().toRawUTF8())),
      atomString (map.map (map.handle, LV2_ATOM__String)), atomSequence (map.map (map.handle, LV2_ATOM__Sequence))
{
    // The processor's buses are a fixed stereo pair, which the ports declare.
    processor->enableAllBuses();
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockLength);
    processor->prepareToPlay (sampleRate, maximumBlockLength);
}

Lv2Plugin::~Lv2Plugin()
{
    // playHead is declared after the processor and so is destroyed before it; without this the
    // processor would be left with a dangling pointer.
    processor->setPlayHead (nullptr);
}

juce::AudioProcessor& Lv2Plugin::getProcessor() noexcept
{
    return *processor;
}

// Subtracting the first port of a pair gives the channel: port 27 is 27 - 26 = 1, the right input.
// An index past the last port is ignored.
void Lv2Plugin::connectPort (std::uint32_t index, void* data) noexcept
{
    if (index < Lv2Ports::numParameters)
        parameterPorts->connect (index, static_cast<const float*> (data));
    else if (index == Lv2Ports::audioInLeft || index == Lv2Ports::audioInRight)
        audioIn[index - Lv2Ports::audioInLeft] = static_cast<const float*> (data);
    else if (index == Lv2Ports::audioOutLeft || index == Lv2Ports::audioOutRight)
        audioOut[index - Lv2Ports::audioOutLeft] = static_cast<float*> (data);
    else if (index == Lv2Ports::control)
        control = static_cast<const LV2_Atom_Sequence*> (data);
    else if (index == Lv2Ports::enabled)
        enabled = static_cast<const float*> (data);
}

void Lv2Plugin::run (std::uint32_t numSamples) noexcept
{
    playHead.beginBlock();

    // The type is checked first because the walk reads the body as a sequence. An event's time
    // inside the block is not used: its position stands for the whole block.
    if (control != nullptr && control->atom.type == atomSequence)
    {
        LV2_ATOM_SEQUENCE_FOREACH (control, event)
        {
            playHead.read (*event);
        }
    }

    // Comes before the return below, so that a run with no samples or with unconnected outputs
    // still takes in parameter changes.
    parameterPorts->readPorts();

    if (audioOut[0] == nullptr || audioOut[1] == nullptr || numSamples == 0)
        return;

    // The processor works in place on the output ports, so a block of any
    // length needs no buffer of the plug-in's own. Hosts may hand the same
    // buffer for an input and its output.
    for (int channel = 0; channel < 2; ++channel)
    {
        if (audioIn[channel] == nullptr)
            std::fill (audioOut[channel], audioOut[channel] + numSamples, 0.0f);
        else if (audioIn[channel] != audioOut[channel])
            std::memmove (audioOut[channel], audioIn[channel], numSamples * sizeof (float));
    }

    juce::AudioBuffer<float> buffer (audioOut, 2, (int) numSamples);

    // Earlier builds bypassed unless the port read above one half; a NaN bypasses.
    if (enabled == nullptr || *enabled > 0.5f)
        processor->processBlock (buffer, midi);
    else
        processor->processBlockBypassed (buffer, midi);
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    // Values the host set through its ports must be in the state's tree
    // before the tree is written out.
    parameterPorts->catchUp();

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();

    // The + 1 counts the terminating zero, which getNumBytesAsUTF8() leaves out. Text has no byte
    // order, so the value can be flagged as portable.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, stateKey, &size, &type, &flags));

    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The stored text ends with its zero byte; a host may also hand it without.
    const auto length = std::find (data, data + size, '\0') - data;
    juce::MemoryBlock block;

    // Reads JUCE's own Base64 form, as save() wrote it. Text that does not decode leaves the
    // processor's state untouched.
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (data, (int) length)))
        return LV2_STATE_ERR_UNKNOWN;

    // Restoring replaces the parameter tree, which the message thread owns.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }
    else
    {
        const juce::MessageManagerLock lock;
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    return LV2_STATE_SUCCESS;
}
