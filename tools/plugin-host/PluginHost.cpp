/*
 * Loads a plug-in bundle through the framework's format manager, drives it offline or with the
 * message loop running, and owns the program's main. Main strips gtest's flags, keeps the rest in
 * commandLine, runs the tests while the framework is up, then lets it shut down and runs the
 * registered steps. The load functions reach the bundle through argument() and bundleFor(), so
 * they depend on main having filled commandLine first. Failures come back as null, false or empty
 * results, with a text where the caller has to report one.
 */
#include "PluginHost.h"

#include "tools/CommandLine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace PluginHost
{
namespace
{
// Empty until main fills it, so argument() gives an empty string to code that runs earlier, such
// as static initialisers.
std::optional<CommandLine> commandLine;

std::vector<std::function<void (double)>>& afterUnloading()
{
    // Built on first use, so a static initialiser in another source file can register a step
    // whatever order the files initialise in.
    static std::vector<std::function<void (double)>> steps;
    return steps;
}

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

juce::String argument (const juce::String& flag)
{
    return commandLine.has_value() ? commandLine->valueOf (flag) : juce::String();
}

juce::File bundleFor (Format format)
{
    const auto path = argument (format == Format::vst3 ? "--vst3" : "--lv2");
    // A missing flag must give File(), which load() tests for: an empty path would resolve to the
    // working directory itself.
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error)
{
    return load (format, bundleFor (format), sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::File& bundle, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();

    auto* pluginFormat = formatNamed (manager, format);
    if (pluginFormat == nullptr)
    {
        error = "this host was built without " + nameOf (format);
        return nullptr;
    }

    if (bundle == juce::File())
    {
        error = "no bundle given: pass --" + nameOf (format).toLowerCase() + " <VELLOTAP."
                + nameOf (format).toLowerCase() + ">";
        return nullptr;
    }

    juce::String identifier = bundle.getFullPathName();

    // LV2 plug-ins are named by URI: let the format scan the bundle's folder.
    if (format == Format::lv2)
    {
        // The scan takes folders, not a bundle, so it covers the bundle's siblings too, without
        // descending further; the URI filter below picks the plug-in out.
        const auto uris = pluginFormat->searchPathsForPlugins (
            juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        identifier = {};

        // There is no break, so the last matching URI wins.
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

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. Between tests the loop runs in slices of about 5 ms.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return "(could not start " + command[0] + ")";

    // Reading comes before waiting because a command that fills its pipe would stall until
    // somebody drained it.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    return output;
}

juce::String pluginWindowIn (juce::Component& hostWindow, int width, int height, const juce::String& notThisOne)
{
    auto* peer = hostWindow.getPeer();
    if (peer == nullptr)
        return {};

    const auto hostId = (juce::int64) (juce::pointer_sized_int) peer->getNativeHandle();
    // Shifting by 21 drops the bits of the 0x1fffff mask: 0x3a00007 gives client 0x1d, 0x3c00007
    // gives 0x1e.
    const auto clientOf = [] (juce::int64 windowId) { return windowId >> 21; };
    // The plus sign that starts the window's offset closes the height, so 800x60 does not match a
    // line with 800x600+0+0.
    const auto size = juce::String (width) + "x" + juce::String (height) + "+";

    for (const auto& line : juce::StringArray::fromLines (run ({ "xwininfo", "-tree", "-id", juce::String (hostId) })))
    {
        const auto child = line.trim().upToFirstOccurrenceOf (" ", false, false);

        // The tests on the text come first, so a second xwininfo runs only for a window that
        // passed them.
        if (child.startsWith ("0x") && child != notThisOne && line.contains (size)
            && clientOf (child.substring (2).getHexValue64()) != clientOf (hostId)
            && run ({ "xwininfo", "-id", child }).contains ("IsViewable"))
            return child;
    }

    return {};
}

void whenUnloaded (std::function<void (double)> step)
{
    afterUnloading().push_back (std::move (step));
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

    // processBlock works in place, so the block must hold the larger of the input and output
    // counts. The copy below reads channels 0 and 1, so this must be at least 2.
    const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        // The last block may be shorter: 1300 samples in blocks of 512 run as 512, 512 and 276.
        block.setSize (channels, length, false, false, true);
        // The block still holds the previous output, which would otherwise go back in as input.
        block.clear();

        if (start == 0)
            for (int channel = 0; channel < instance.getTotalNumInputChannels(); ++channel)
                block.setSample (channel, 0, 1.0f);

        playHead.samplePosition = start;
        instance.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    // The play head lives on this function's stack, so the instance must let go of it before the
    // return.
    instance.setPlayHead (nullptr);
    return output;
}
} // namespace PluginHost

int main (int argc, char** argv)
{
    // gtest takes its own flags out first; what is left is the host's.
    ::testing::InitGoogleTest (&argc, argv);
    PluginHost::commandLine.emplace (argc, argv);

    int result = 0;
    auto shutDownStart = std::chrono::steady_clock::now();

    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
        // Taken again after the tests, so the time handed to the steps covers the shut-down alone.
        shutDownStart = std::chrono::steady_clock::now();
    } // the framework's shut-down calls each loaded module's exit function and unloads it

    const auto shutDownMs =
        std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - shutDownStart).count();

    for (const auto& step : PluginHost::afterUnloading())
        step (shutDownMs);

    return result;
}
