#include "Lv2TestHost.h"

#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include "lv2/Lv2Uris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// In a host the module's message thread lives as long as any instance and the
// framework goes with the last one. This process keeps the framework for its
// whole run, so the thread is kept too: a message thread that has stopped
// leaves the framework refusing every message after it.
class KeepTheMessageThread : public ::testing::Environment
{
public:
    void SetUp() override { share = std::make_unique<Lv2MessageLoop::ThreadShare>(); }
    void TearDown() override { share.reset(); }

private:
    std::unique_ptr<Lv2MessageLoop::ThreadShare> share;
};

[[maybe_unused]] const auto* const keepTheMessageThread =
    ::testing::AddGlobalTestEnvironment (new KeepTheMessageThread);

constexpr std::uint32_t feedbackPort = 3, note2Port = 7, mode1Port = 2, enabled1Port = 0, tempoPort = 25;

float plainValue (Lv2Plugin& plugin, std::uint32_t index)
{
    return plugin.getParameterPorts().currentValue (index);
}

// The value the engine reads for a parameter.
float engineValue (Lv2Plugin& plugin, std::uint32_t index)
{
    auto& processor = dynamic_cast<VELLOTAPAudioProcessor&> (plugin.getProcessor());
    auto& p = plugin.getParameterPorts().parameter (index);
    return processor.parameters.getRawParameterValue (p.paramID)->load();
}

void fillWithNoise (Lv2TestHost& host, int length, int seed)
{
    const auto signal = noise (length, 2, seed);

    for (int channel = 0; channel < 2; ++channel)
        std::copy (signal.getReadPointer (channel), signal.getReadPointer (channel) + length,
                   host.audio[(size_t) channel].begin());
}

class Lv2PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = host.instantiate();
        ASSERT_NE (plugin, nullptr);
    }

    // One run as a host's audio thread makes it. While the message thread
    // passes applied values on to the saved tree, a run leaves the ports for
    // the next one rather than wait; these tests look at what a single run
    // applies, so each first lets any such pass finish.
    void run (std::uint32_t samples = Lv2TestHost::maximumBlock)
    {
        const juce::MessageManagerLock noPassMeanwhile;
        plugin->run (samples);
    }

    Lv2TestHost host;
    std::unique_ptr<Lv2Plugin> plugin;
};
} // namespace

TEST (Lv2Plugin, NeedsAUridMapAndNothingElse)
{
    const LV2_Feature* none[] = { nullptr };
    EXPECT_EQ (Lv2Plugin::create (48000.0, none), nullptr);

    // Without options the plug-in prepares for a block of its own choosing.
    Lv2TestHost host;
    EXPECT_NE (host.instantiate(), nullptr);
}

TEST_F (Lv2PluginTest, AppliesAPortOnlyWhenItChanges)
{
    run();

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
        EXPECT_EQ (plugin->getParameterPorts().lastPortValue (i), host.controls[i]) << i;

    // The editor moves the feedback; the host's port still holds the old
    // value, which must not undo the change at the next run.
    auto& feedback = plugin->getParameterPorts().parameter (feedbackPort);
    feedback.setValueNotifyingHost (feedback.convertTo0to1 (0.8f));
    run();
    EXPECT_FLOAT_EQ (plainValue (*plugin, feedbackPort), 0.8f);

    // The host moves it: the processor follows, engine included, at once.
    host.controls[feedbackPort] = 0.25f;
    run();
    EXPECT_FLOAT_EQ (plainValue (*plugin, feedbackPort), 0.25f);
    EXPECT_FLOAT_EQ (engineValue (*plugin, feedbackPort), 0.25f);
}

// A port value outside the range, infinite or NaN has a defined outcome: the
// parameter limits and snaps it as it would any value; a NaN leaves it as it is.
TEST_F (Lv2PluginTest, LimitsWhatThePortsHold)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::uint32_t port;
        float value, expected;
    };

    const Case cases[] = {
        { "feedback above its range", feedbackPort, 5.0f, 0.95f },
        { "feedback below", feedbackPort, -1.0f, 0.0f },
        { "feedback +inf", feedbackPort, inf, 0.95f },
        { "feedback -inf", feedbackPort, -inf, 0.0f },
        { "feedback off the grid", feedbackPort, 0.444f, 0.44f },
        { "feedback NaN keeps the last", feedbackPort, nan, 0.44f },
        { "note between entries", note2Port, 7.4f, 7.0f },
        { "note above the menu", note2Port, 40.0f, 18.0f },
        { "mode NaN keeps the last", mode1Port, nan, 0.0f },
        { "mode between entries", mode1Port, 1.6f, 2.0f },
        { "switch below one half", enabled1Port, 0.4f, 0.0f },
        { "switch above", enabled1Port, 0.7f, 1.0f },
        { "tempo above its range", tempoPort, 300.0f, 240.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.controls[c.port] = c.value;
        run();
        EXPECT_NEAR (plainValue (*plugin, c.port), c.expected, 1.0e-6f);
        EXPECT_NEAR (engineValue (*plugin, c.port), c.expected, 1.0e-6f);
    }
}

TEST_F (Lv2PluginTest, RunNeitherAllocatesNorLocks)
{
    run();
    fillWithNoise (host, 8 * Lv2TestHost::maximumBlock, 1);

    std::size_t allocations = 0, locks = 0, waits = 0;

    for (int block = 0; block < 16; ++block)
    {
        host.controls[feedbackPort] = 0.1f + 0.05f * (float) block;
        host.controls[note2Port] = (float) (block % 19);

        if (block % 4 == 0)
            host.sendTempo (90.0 + block, block % 8 == 0);
        else
            host.clearSequence();

        // Only the plug-in's run is counted, not the host's preparations.
        const ScopedAllocationCounter counter;
        // Blocks longer than the host said it would send, too.
        plugin->run (block == 5 ? 8 * Lv2TestHost::maximumBlock : Lv2TestHost::maximumBlock);
        allocations += counter.allocations();
        locks += counter.locks();
        waits += counter.waits();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (waits, 0u);
}

TEST_F (Lv2PluginTest, TakesTheTempoFromTheHostsTransport)
{
    auto& processor = dynamic_cast<VELLOTAPAudioProcessor&> (plugin->getProcessor());

    host.sendTempo (93.7, false);
    run();
    EXPECT_EQ (processor.currentBpm.load(), (double) 93.7f);

    // A block without a position keeps the tempo; a double tempo is read
    // through a float, as the framework's wrapper read it.
    host.clearSequence();
    run();
    EXPECT_EQ (processor.currentBpm.load(), (double) 93.7f);

    host.sendTempo (141.3, true);
    run();
    EXPECT_EQ (processor.currentBpm.load(), (double) (float) 141.3);
}

// A block of any length is the processor's block as the host sent it.
TEST_F (Lv2PluginTest, ProcessesLongBlocksAsTheProcessorDoes)
{
    const int length = 5 * Lv2TestHost::maximumBlock + 77;
    fillWithNoise (host, length, 3);

    VELLOTAPAudioProcessor reference;
    reference.setRateAndBufferSizeDetails (48000.0, Lv2TestHost::maximumBlock);
    reference.prepareToPlay (48000.0, Lv2TestHost::maximumBlock);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, host.audio[0].data(), length);
    buffer.copyFrom (1, 0, host.audio[1].data(), length);
    juce::MidiBuffer midi;
    reference.processBlock (buffer, midi);

    run ((std::uint32_t) length);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (host.audio[(size_t) channel + 2][(size_t) i], buffer.getSample (channel, i))
                << "channel " << channel << " sample " << i;
}

TEST_F (Lv2PluginTest, SavesAndRestoresTheProcessorsState)
{
    host.controls[feedbackPort] = 0.66f;
    host.controls[note2Port] = 3.0f;
    run();

    // Saved at once, before the message thread has caught up with the ports.
    ASSERT_EQ (plugin->save (Lv2TestHost::store, &host), LV2_STATE_SUCCESS);
    const auto key = host.map (Lv2Uris::stateKey().toRawUTF8());
    ASSERT_EQ (host.state.count (key), 1u);
    EXPECT_EQ (host.state[key].type, host.map (LV2_ATOM__String));

    juce::MemoryBlock direct;
    plugin->getProcessor().getStateInformation (direct);
    EXPECT_EQ (juce::String (host.state[key].value.data()), direct.toBase64Encoding());

    Lv2TestHost other;
    auto fresh = other.instantiate();
    other.state = host.state;
    // The keys are the host's own numbers; this host maps in the same order.
    ASSERT_EQ (other.map (Lv2Uris::stateKey().toRawUTF8()), key);
    ASSERT_EQ (fresh->restore (Lv2TestHost::retrieve, &other), LV2_STATE_SUCCESS);
    EXPECT_FLOAT_EQ (plainValue (*fresh, feedbackPort), 0.66f);
    EXPECT_FLOAT_EQ (plainValue (*fresh, note2Port), 3.0f);

    // The host's ports, still at the defaults, do not undo the restore.
    fresh->run (64);
    EXPECT_FLOAT_EQ (plainValue (*fresh, feedbackPort), 0.66f);
}

TEST_F (Lv2PluginTest, RefusesStatesItCannotRead)
{
    const auto key = host.map (Lv2Uris::stateKey().toRawUTF8());
    EXPECT_EQ (plugin->restore (Lv2TestHost::retrieve, &host), LV2_STATE_ERR_NO_PROPERTY);

    host.state[key] = { { 'x', 0 }, host.map (LV2_ATOM__Int) };
    EXPECT_EQ (plugin->restore (Lv2TestHost::retrieve, &host), LV2_STATE_ERR_BAD_TYPE);

    host.state[key] = { { '1', '0', '.', 'A', 'B', 0 }, host.map (LV2_ATOM__String) };
    plugin->restore (Lv2TestHost::retrieve, &host);

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
        EXPECT_EQ (plainValue (*plugin, i), host.controls[i]) << i;
}
