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

inline juce::String noteName (int tap)
{
    return "Delay " + juce::String (tap + 1) + " Note";
}

inline juce::String modeName (int tap)
{
    return "Delay " + juce::String (tap + 1) + " Mode";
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

    // Hosts order parameters their own way (the framework's LV2 host sorts them),
    // so the tests find them by name.
    static juce::AudioProcessorParameter& named (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return *p;

        ADD_FAILURE() << "no parameter named " << name;
        static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
        return missing;
    }

    // An LV2 plug-in reports parameter changes to its host from its run call, so
    // a restored state shows only once a few blocks have been processed.
    static void settle (juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < 4; ++block)
        {
            silence.clear();
            plugin.processBlock (silence, midi);
        }
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name) { return named (*instance, name); }

    void setChoice (const juce::String& name, int choice, int choices)
    {
        parameter (name).setValueNotifyingHost ((float) choice / (float) (choices - 1));
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return PluginHost::nameOf (info.param).toStdString();
}
} // namespace HostedTest
