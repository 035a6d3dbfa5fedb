// Sends one impulse through a client already running on a JACK server (the
// Standalone set to JACK) and checks what comes back against the same
// processor rendered offline at the server's sample rate: the echoes must land
// where the default patch puts them, a whole number of JACK periods late at
// most.
//
// Two clients of its own, a source and a sink, so that the graph is
// source -> plug-in -> sink with no cycle in it; the source also feeds the sink
// directly, and that reference path shows where the impulse left.
//
// Usage: VellotapJackImpulseCheck --client <name> [--seconds <capture length>]
// Exit status 0 when the echoes match, 1 when they do not, and 3 when the
// capture itself was spoilt (an xrun, or the impulse missing from the reference
// path: a loaded machine running the server without real-time scheduling) and
// is worth repeating with a fresh plug-in.

#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tools/CommandLine.h"

#include <jack/jack.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr int numCaptured = 3; // plug-in left, plug-in right, reference

struct Capture
{
    jack_client_t* source = nullptr;
    jack_client_t* sink = nullptr;
    jack_port_t* impulseOut = nullptr;
    jack_port_t* inputs[numCaptured] {};

    // Written by the main thread before activation, read by the JACK threads.
    std::vector<float> recorded[numCaptured];
    std::atomic<bool> armed { false };

    // The frame time of the cycle that carries the impulse; -1 until sent.
    std::atomic<int64_t> impulseFrame { -1 };
    std::atomic<int64_t> framesRecorded { 0 };
    std::atomic<int> xruns { 0 };
};

constexpr int spoilt = 3;

int countXrun (void* argument)
{
    ++static_cast<Capture*> (argument)->xruns;
    return 0;
}

int processSource (jack_nframes_t numFrames, void* argument)
{
    auto& capture = *static_cast<Capture*> (argument);
    auto* out = static_cast<float*> (jack_port_get_buffer (capture.impulseOut, numFrames));
    std::fill (out, out + numFrames, 0.0f);

    if (capture.armed.load() && capture.impulseFrame.load() < 0)
    {
        out[0] = 1.0f;
        capture.impulseFrame.store (static_cast<int64_t> (jack_last_frame_time (capture.source)));
    }

    return 0;
}

int processSink (jack_nframes_t numFrames, void* argument)
{
    auto& capture = *static_cast<Capture*> (argument);
    const auto start = capture.impulseFrame.load();

    if (start < 0)
        return 0;

    const auto position = static_cast<int64_t> (jack_last_frame_time (capture.sink)) - start;
    const auto length = static_cast<int64_t> (capture.recorded[0].size());

    if (position < 0 || position >= length)
        return 0;

    const auto count = std::min<int64_t> (numFrames, length - position);

    for (int c = 0; c < numCaptured; ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (capture.inputs[c], numFrames));
        std::copy (in, in + count, capture.recorded[c].begin() + position);
    }

    capture.framesRecorded.store (position + count);
    return 0;
}

int firstAbove (const std::vector<float>& signal, float threshold, int from = 0)
{
    for (int i = from; i < static_cast<int> (signal.size()); ++i)
        if (std::abs (signal[(size_t) i]) > threshold)
            return i;

    return -1;
}

// The default patch's output for an impulse at sample 0 on both channels,
// after a second of silence so that every smoothed value has settled as it has
// in the running Standalone.
std::vector<float> renderOffline (VELLOTAPAudioProcessor& processor, int channel, double sampleRate, int blockSize,
                                  int length)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < static_cast<int> (sampleRate); done += blockSize)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    std::vector<float> result ((size_t) length);

    for (int done = 0; done < length; done += blockSize)
    {
        block.clear();

        if (done == 0)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, 0, 1.0f);

        processor.processBlock (block, midi);

        for (int i = 0; i < blockSize && done + i < length; ++i)
            result[(size_t) (done + i)] = block.getSample (channel, i);
    }

    processor.releaseResources();
    return result;
}

// The shortest delay among the taps that run in the default patch, in samples.
int firstEchoOfDefaultPatch (VELLOTAPAudioProcessor& processor, double sampleRate)
{
    auto shortest = -1;

    for (const auto& tap : ParameterIds::taps)
    {
        auto* parameter = processor.parameters.getParameter (tap.note);
        const auto choice = juce::roundToInt (
            processor.parameters.getParameterRange (tap.note).convertFrom0to1 (parameter->getDefaultValue()));

        if (choice == 0)
            continue;

        const auto delay =
            VELLOTAPAudioProcessor::getDelaySamplesForNote (choice - 1, processor.currentBpm.load(), sampleRate);

        if (shortest < 0 || delay < shortest)
            shortest = delay;
    }

    return shortest;
}

bool connect (jack_client_t* client, const juce::String& from, const juce::String& to)
{
    const auto result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());

    if (result != 0)
        std::cerr << "cannot connect " << from << " to " << to << " (" << result << ")\n";

    return result == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;

    const CommandLine commandLine (argc, argv);
    const auto pluginClient = commandLine.valueOf ("--client", "VELLOTAP");
    const auto seconds = commandLine.valueOf ("--seconds", "1.2").getDoubleValue();

    Capture capture;
    jack_status_t status {};
    capture.source = jack_client_open ("vellotap-check-source", JackNoStartServer, &status);
    capture.sink = jack_client_open ("vellotap-check-sink", JackNoStartServer, &status);

    if (capture.source == nullptr || capture.sink == nullptr)
    {
        std::cerr << "no JACK server to connect to (status " << (int) status << ")\n";
        return spoilt;
    }

    const auto sampleRate = (double) jack_get_sample_rate (capture.source);
    const auto period = (int) jack_get_buffer_size (capture.source);
    const auto length = (int) std::ceil (seconds * sampleRate);

    for (auto& channel : capture.recorded)
        channel.assign ((size_t) length, 0.0f);

    capture.impulseOut = jack_port_register (capture.source, "impulse", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    const char* inputNames[numCaptured] = { "left", "right", "reference" };

    for (int c = 0; c < numCaptured; ++c)
        capture.inputs[c] =
            jack_port_register (capture.sink, inputNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    jack_set_process_callback (capture.source, processSource, &capture);
    jack_set_process_callback (capture.sink, processSink, &capture);
    jack_set_xrun_callback (capture.source, countXrun, &capture);

    if (jack_activate (capture.source) != 0 || jack_activate (capture.sink) != 0)
    {
        std::cerr << "cannot activate the check's clients\n";
        return 1;
    }

    const auto sourcePort = juce::String (jack_port_name (capture.impulseOut));
    auto connected = connect (capture.source, sourcePort, pluginClient + ":in_1")
                     && connect (capture.source, sourcePort, pluginClient + ":in_2")
                     && connect (capture.source, sourcePort, jack_port_name (capture.inputs[2]))
                     && connect (capture.sink, pluginClient + ":out_1", jack_port_name (capture.inputs[0]))
                     && connect (capture.sink, pluginClient + ":out_2", jack_port_name (capture.inputs[1]));

    if (connected)
    {
        // The plug-in's client notices new connections on its message thread
        // before it passes audio through them.
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        capture.xruns.store (0);
        capture.armed.store (true);

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * (seconds + 10.0);

        while (capture.framesRecorded.load() < length && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    jack_client_close (capture.sink);
    jack_client_close (capture.source);

    if (! connected)
        return 1;

    if (capture.framesRecorded.load() < length)
    {
        std::cerr << "the capture did not complete: " << capture.framesRecorded.load() << " of " << length
                  << " frames\n";
        return spoilt;
    }

    if (capture.xruns.load() > 0)
    {
        std::cerr << "the server reported " << capture.xruns.load() << " xruns during the capture\n";
        return spoilt;
    }

    VELLOTAPAudioProcessor processor;
    const auto expectedEcho = firstEchoOfDefaultPatch (processor, sampleRate);
    const auto reference = firstAbove (capture.recorded[2], 0.5f);

    std::cout << "server: " << sampleRate << " Hz, period " << period << " frames; default patch at "
              << processor.currentBpm.load() << " BPM: first echo after " << expectedEcho << " samples\n";

    if (reference != 0)
    {
        std::cerr << "the reference path's impulse arrived at " << reference << ", not at 0\n";
        return spoilt;
    }

    auto failures = 0;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& captured = capture.recorded[channel];
        const auto offline = renderOffline (processor, channel, sampleRate, period, length);
        const auto offlineOnset = firstAbove (offline, 1.0e-3f);
        const auto onset = firstAbove (captured, 1.0e-3f);

        // Where the offline render puts the echo is the patch's own business
        // (sub-sample offsets, the tone stage); it must start on the tap's delay.
        const auto lag = onset - offlineOnset;
        auto worst = 0.0f;

        if (onset >= 0 && lag >= 0)
            for (int i = 0; i + lag < length; ++i)
                worst = std::max (worst, std::abs (captured[(size_t) (i + lag)] - offline[(size_t) i]));

        const auto ok = offlineOnset >= expectedEcho && offlineOnset <= expectedEcho + 2 && lag >= 0
                        && lag % period == 0 && lag <= 2 * period && worst < 1.0e-4f;

        std::cout << (channel == 0 ? "left" : "right") << ": echo starts at " << onset << " (offline " << offlineOnset
                  << "), latency " << lag << " frames (" << (period > 0 ? lag / period : 0)
                  << " periods), largest difference from the offline render " << worst << (ok ? "" : "  FAILED")
                  << "\n";

        if (! ok)
            ++failures;
    }

    return failures == 0 ? 0 : 1;
}
