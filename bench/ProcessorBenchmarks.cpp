#include "processor/ParameterIds.h"
#include "processor/SimdFloat.h"
#include "processor/ToneFilterLanes.h"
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

// Runs the signal path of that many lanes for as long as it lives: 8, the AVX2
// path, or 4, the SSE2 baseline. False where the CPU has no AVX2 for 8.
struct LanesInUse
{
    explicit LanesInUse (int lanes) : available (lanes <= LaneWidth::widest) { LaneWidth::limitTo (lanes); }
    ~LanesInUse() { LaneWidth::limitTo (8); }

    const bool available;
};

// One 512-sample stereo block per iteration. Each iteration first writes a fresh
// noise block into the buffer, as a host does; that copy is part of the figure.
// realtime_x is seconds of audio per second of CPU; ns_per_sample is CPU time
// per stereo sample frame. The _avx2 runs are skipped where the CPU has no AVX2.
void processBlock (benchmark::State& state, void (*applyPatch) (VELLOTAPAudioProcessor&), int lanes)
{
    const LanesInUse path (lanes);

    if (! path.available)
    {
        state.SkipWithError ("this CPU has no AVX2");
        return;
    }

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

BENCHMARK_CAPTURE (processBlock, defaultPatch_avx2, defaultPatch, 8);
BENCHMARK_CAPTURE (processBlock, allPingPong_avx2, allPingPong, 8);
BENCHMARK_CAPTURE (processBlock, allOffset_avx2, allOffset, 8);
BENCHMARK_CAPTURE (processBlock, allNotesOff_avx2, allNotesOff, 8);
BENCHMARK_CAPTURE (processBlock, defaultPatch_sse2, defaultPatch, 4);
BENCHMARK_CAPTURE (processBlock, allPingPong_sse2, allPingPong, 4);
BENCHMARK_CAPTURE (processBlock, allOffset_sse2, allOffset, 4);
BENCHMARK_CAPTURE (processBlock, allNotesOff_sse2, allNotesOff, 4);

// The stages of a block on their own, four taps at the default patch's delays
// at 48 kHz (6000, 12000, 24000 and 48000 samples): the delay networks of the
// four taps in one mode, or the tone stages and the wet sum alone. What the
// whole block costs beyond the two is the dry copy and the mix.
enum class Stage
{
    standard = DelayMode::standard,
    pingPong = DelayMode::pingPong,
    offset = DelayMode::offset,
    toneStages
};

void stage (benchmark::State& state, Stage which, int lanes)
{
    const LanesInUse path (lanes);

    if (! path.available)
    {
        state.SkipWithError ("this CPU has no AVX2");
        return;
    }

    std::array<DelayTap, 4> taps;
    const int delays[] = { 6000, 12000, 24000, 48000 };
    juce::AudioBuffer<float> dry (2, blockSize), tapOutputs (8, blockSize), wet (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < blockSize; ++k)
            dry.setSample (channel, k, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    tapOutputs.clear();
    std::array<ToneFilterLanes::Lane, 4> lanesOfTaps {};

    for (int i = 0; i < 4; ++i)
    {
        auto& tap = taps[(size_t) i];
        tap.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, 1 + i);
        tap.mode = which == Stage::toneStages ? DelayMode::standard : (int) which;
        tap.tapIndex = i;
        tap.setFeedback (0.3f);
        tap.setTone (0.5f);
        tap.setDelaySamples (delays[i]);
        lanesOfTaps[(size_t) i] = { &tap.getToneFilter(), tapOutputs.getReadPointer (2 * i),
                                    tapOutputs.getReadPointer (2 * i + 1), 0.5f };
    }

    const double cpuAtStart = threadCpuSeconds();

    for (auto _ : state)
    {
        if (which == Stage::toneStages)
        {
            ToneFilterLanes::process (lanesOfTaps, blockSize, wet.getWritePointer (0), wet.getWritePointer (1));
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                taps[(size_t) i].processDelayNetwork (
                    dry.getReadPointer (0), dry.getReadPointer (1), tapOutputs.getWritePointer (2 * i),
                    tapOutputs.getWritePointer (2 * i + 1), blockSize, 1.0f - 0.05f * (float) i);
        }

        benchmark::ClobberMemory();
    }

    const double cpuSeconds = threadCpuSeconds() - cpuAtStart;
    state.counters["ns_per_sample"] = cpuSeconds * 1.0e9 / ((double) state.iterations() * blockSize);
}

BENCHMARK_CAPTURE (stage, standardNetworks_avx2, Stage::standard, 8);
BENCHMARK_CAPTURE (stage, pingPongNetworks_avx2, Stage::pingPong, 8);
BENCHMARK_CAPTURE (stage, offsetNetworks_avx2, Stage::offset, 8);
BENCHMARK_CAPTURE (stage, toneStages_avx2, Stage::toneStages, 8);
BENCHMARK_CAPTURE (stage, standardNetworks_sse2, Stage::standard, 4);
BENCHMARK_CAPTURE (stage, pingPongNetworks_sse2, Stage::pingPong, 4);
BENCHMARK_CAPTURE (stage, offsetNetworks_sse2, Stage::offset, 4);
BENCHMARK_CAPTURE (stage, toneStages_sse2, Stage::toneStages, 4);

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
