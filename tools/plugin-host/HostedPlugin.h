#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

// One hosted instance per test, for each plug-in format.
namespace HostedTest
{
using PluginHost::Format;

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;

inline constexpr int noteChoices = 19, modeChoices = 3;

inline juce::String noteId (int tap)
{
    return "delay" + juce::String (tap + 1) + "_note";
}

inline juce::String modeId (int tap)
{
    return "delay" + juce::String (tap + 1) + "_mode";
}

// How a format names a plug-in parameter to its host. The VST3 wrapper sends a
// number made from the id text (the top bit cleared), which hosts store in
// their projects and automation, so it must never change; the LV2 bundle names
// it by a property address that ends in the id.
inline bool hasId (Format format, const juce::AudioProcessorParameter& parameter, const juce::String& id)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);

    if (hosted == nullptr)
        return false;

    if (format == Format::vst3)
        return hosted->getParameterID() == juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);

    return hosted->getParameterID().endsWith (":" + id);
}

// Hosts order parameters their own way (the framework's LV2 host sorts them),
// so the tests find them by the id the format gives them.
inline juce::AudioProcessorParameter& withId (juce::AudioPluginInstance& plugin, Format format, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (hasId (format, *p, id))
            return *p;

    ADD_FAILURE() << "no parameter with the id " << id;
    static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
    return missing;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = PluginHost::load (GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void prepare()
    {
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    // The framework's LV2 host hands parameter values to the ports when it runs
    // the plug-in: a few blocks make what was set or restored show everywhere.
    static void settle (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < 4; ++block)
        {
            silence.clear();
            plugin.processBlock (silence, midi);
        }
    }

    juce::AudioProcessorParameter& parameter (const juce::String& id) { return withId (*instance, GetParam(), id); }

    void setChoice (const juce::String& id, int choice, int choices)
    {
        parameter (id).setValueNotifyingHost ((float) choice / (float) (choices - 1));
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return PluginHost::nameOf (info.param).toStdString();
}
} // namespace HostedTest
