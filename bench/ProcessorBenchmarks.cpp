#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <malloc.h>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setPlain (VELLOTAPAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

void prepare (VELLOTAPAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void defaultPatch (VELLOTAPAudioProcessor&)
{
}

void allPingPong (VELLOTAPAudioProcessor& processor)
{
    for (const auto& ids : ParameterIds::taps)
        setPlain (processor, ids.mode, 1.0f);
}

void allOffset (VELLOTAPAudioProcessor& processor)
{
    for (const auto& ids : ParameterIds::taps)
        setPlain (processor, ids.mode, 2.0f);
}

void allNotesOff (VELLOTAPAudioProcessor& processor)
{
    for (const auto& ids : ParameterIds::taps)
        setPlain (processor, ids.note, 0.0f);
}

// One 512-sample stereo block per iteration. Each iteration first writes a fresh
// noise block into the buffer, as a host does; that copy is part of the figure.
// realtime_x is seconds of audio per second of CPU; ns_per_sample is CPU time
// per stereo sample frame.
void processBlock (benchmark::State& state, void (*applyPatch) (VELLOTAPAudioProcessor&))
{
    VELLOTAPAudioProcessor processor;
    applyPatch (processor);
    prepare (processor);

    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < blockSize; ++k)
            input.setSample (channel, k, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const double cpuAtStart = threadCpuSeconds();

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input, 0, 0, blockSize);
        buffer.copyFrom (1, 0, input, 1, 0, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Measured here rather than with the library's rate counters, whose printed
    // units ("/s", "s") would misread as a rate of a rate.
    const double cpuSeconds = threadCpuSeconds() - cpuAtStart;
    const auto samples = (double) state.iterations() * blockSize;

    state.counters["realtime_x"] = samples / sampleRate / cpuSeconds;
    state.counters["ns_per_sample"] = cpuSeconds * 1.0e9 / samples;
}

BENCHMARK_CAPTURE (processBlock, defaultPatch, defaultPatch);
BENCHMARK_CAPTURE (processBlock, allPingPong, allPingPong);
BENCHMARK_CAPTURE (processBlock, allOffset, allOffset);
BENCHMARK_CAPTURE (processBlock, allNotesOff, allNotesOff);

// Construction and destruction, as the host's description pass pays it.
void construct (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<VELLOTAPAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}

BENCHMARK (construct)->Unit (benchmark::kMicrosecond);

// What a new instance costs before its first block, with the heap it holds
// once prepared: the bytes the allocator hands out during construction and
// the first prepareToPlay, small and mapped blocks alike.
void constructAndPrepare (benchmark::State& state)
{
    std::size_t bytes = 0;

    for (auto _ : state)
    {
        const auto before = mallinfo2();
        auto processor = std::make_unique<VELLOTAPAudioProcessor>();
        prepare (*processor);
        const auto after = mallinfo2();

        bytes = (after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd);
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["bytes"] = (double) bytes;
}

BENCHMARK (constructAndPrepare)->Unit (benchmark::kMicrosecond);

// prepareToPlay again on a prepared instance, as on a host's re-initialisation:
// no allocation, only the clearing of every line.
void prepareAgain (benchmark::State& state)
{
    VELLOTAPAudioProcessor processor;
    prepare (processor);

    for (auto _ : state)
    {
        prepare (processor);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (prepareAgain)->Unit (benchmark::kMicrosecond);
} // namespace

// The parameter state starts a timer, which needs the framework initialised.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
