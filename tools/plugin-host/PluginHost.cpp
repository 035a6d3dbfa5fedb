/*
 * Loads a plug-in bundle as a host would, plays an impulse through the instance, and runs the
 * tests that build on both. The main function stores the two bundle paths before any test starts;
 * load reads them back by format and turns a path into an instance. An instance must be prepared
 * before renderImpulse drives it block by block, with the play head moved along in step.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

namespace PluginHost
{
namespace
{
juce::File vst3Bundle, lv2Bundle;

// The manager owns the returned format, so the pointer is good only while the manager lives.
juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& manager, Format format)
{
    for (auto* candidate : manager.getFormats())
        if (candidate->getName() == nameOf (format))
            return candidate;

    return nullptr;
}
} // namespace

juce::String nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

juce::File bundleFor (Format format)
{
    return format == Format::vst3 ? vst3Bundle : lv2Bundle;
}

void setBundle (Format format, const juce::File& bundle)
{
    (format == Format::vst3 ? vst3Bundle : lv2Bundle) = bundle;
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();

    auto* pluginFormat = formatNamed (manager, format);
    if (pluginFormat == nullptr)
    {
        error = "this host was built without " + nameOf (format);
        return nullptr;
    }

    const auto bundle = bundleFor (format);
    juce::String identifier = bundle.getFullPathName();

    // LV2 plug-ins are named by URI: let the format scan the bundle's folder.
    if (format == Format::lv2)
    {
        // The scan covers the folder that holds the bundle, without descending further, so
        // neighbouring bundles are found too.
        const auto uris = pluginFormat->searchPathsForPlugins (
            juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        // Clearing the path first lets an empty identifier mean that no URI matched. With several
        // matches the last one wins.
        identifier = {};

        for (const auto& uri : uris)
            if (uri.containsIgnoreCase ("vellotap"))
                identifier = uri;

        if (identifier.isEmpty())
        {
            error = "no LV2 plug-in found next to " + bundle.getFullPathName();
            return nullptr;
        }
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    pluginFormat->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        error = "no plug-in described by " + identifier;
        return nullptr;
    }

    return manager.createPluginInstance (*descriptions[0], sampleRate, blockSize, error);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (true);
    info.setTimeInSamples (samplePosition);
    info.setTimeSignature (TimeSignature { 4, 4 });
    return info;
}

juce::AudioBuffer<float> renderImpulse (juce::AudioPluginInstance& instance, double bpm, int numSamples, int blockSize)
{
    FixedTempoPlayHead playHead (bpm);
    instance.setPlayHead (&playHead);

    // processBlock works in place, so the block needs room for the inputs or the outputs,
    // whichever are more.
    const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        // The last block may be short: 13000 samples in blocks of 512 end with one of 200. The
        // allocation is kept when the size shrinks.
        block.setSize (channels, length, false, false, true);
        // The block still holds the previous output, which would otherwise be fed back in as
        // input.
        block.clear();

        if (start == 0)
            for (int channel = 0; channel < instance.getTotalNumInputChannels(); ++channel)
                block.setSample (channel, 0, 1.0f);

        playHead.samplePosition = start;
        instance.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    // The play head is local to this call, so the instance must let go of it before returning.
    instance.setPlayHead (nullptr);
    return output;
}
} // namespace PluginHost

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // GoogleTest has already taken its own flags out of argv.
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    const auto valueOf = [&arguments] (const juce::String& flag)
    {
        const int index = arguments.indexOf (flag);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : juce::String();
    };

    const auto vst3 = valueOf ("--vst3"), lv2 = valueOf ("--lv2");
    if (vst3.isEmpty() || lv2.isEmpty())
    {
        std::cerr << "usage: VellotapPluginHost --vst3 <VELLOTAP.vst3> --lv2 <VELLOTAP.lv2> [gtest flags]\n";
        return 2;
    }

    PluginHost::setBundle (PluginHost::Format::vst3, juce::File (vst3));
    PluginHost::setBundle (PluginHost::Format::lv2, juce::File (lv2));

    // Must outlive the whole test run, since the hosted instances rely on JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
