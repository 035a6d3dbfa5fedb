#pragma once

#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <cstring>
#include <string>
#include <vector>

// What the saved-state tests share: a patch that a silent fall-back to the
// defaults would show, the values it comes to, and blocks built by hand.
namespace SavedStateTestSupport
{
// Every parameter's value in its own units, in host order.
inline std::vector<float> plainValues (VELLOTAPAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    }

    return values;
}

inline void setPlain (VELLOTAPAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A patch far from the defaults, so that a restore that silently falls back to
// a default value shows.
inline void setDistinctPatch (VELLOTAPAudioProcessor& processor)
{
    for (int tap = 0; tap < 4; ++tap)
    {
        const auto& ids = ParameterIds::taps[tap];
        setPlain (processor, ids.enabled, (float) (tap % 2));
        setPlain (processor, ids.note, (float) (tap * 4 + 2));
        setPlain (processor, ids.mode, (float) ((tap + 1) % 3));
        setPlain (processor, ids.feedback, 0.11f * (float) (tap + 1));
        setPlain (processor, ids.tone, 0.9f - 0.2f * (float) tap);
        setPlain (processor, ids.volume, 0.07f + 0.2f * (float) tap);
    }

    setPlain (processor, ParameterIds::mix, 0.37f);
    setPlain (processor, ParameterIds::tempoOverrideBpm, 173.0f);
}

inline juce::MemoryBlock savedState (VELLOTAPAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The framework's binary form around any bytes: the magic, a stored length,
// the bytes and, unless left off, the closing zero.
inline juce::MemoryBlock binaryBlockClaiming (juce::int32 storedLength, const std::string& bytes,
                                              bool terminated = true)
{
    juce::MemoryBlock block;
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) storedLength) };
    block.append (header, sizeof (header));
    block.append (bytes.data(), bytes.size());

    if (terminated)
        block.append ("", 1);

    return block;
}

inline juce::MemoryBlock binaryBlock (const std::string& bytes, bool terminated = true)
{
    return binaryBlockClaiming ((juce::int32) bytes.size(), bytes, terminated);
}

inline juce::MemoryBlock binaryXml (const juce::String& xmlText)
{
    return binaryBlock (xmlText.toStdString());
}
} // namespace SavedStateTestSupport
