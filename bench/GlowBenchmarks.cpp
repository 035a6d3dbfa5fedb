#include "editor/GlowOverlay.h"
#include "editor/ImageResources.h"
#include "editor/PhysicalPixels.h"

#include <benchmark/benchmark.h>

#include <memory>

// What one 30 Hz frame of the glow costs the message thread at the editor's
// size: one animation tick, then paint into an image as the window would.
// The overlay runs without its clock, so only the steps below touch it.
namespace
{
constexpr int editorWidth = 413;
constexpr int editorHeight = 442;

struct GlowBench
{
    // Runs `warmUpFrames` frames first, with the breathing as given, at `scale`
    // screen pixels per editor pixel.
    GlowBench (bool breathing, int warmUpFrames, float scaleToUse = 1.0f) : scale (scaleToUse)
    {
        GlowSettings s;
        s.frameRate = 0;
        overlay = std::make_unique<GlowOverlay> (s);
        overlay->setMaskImage (mask);
        overlay->setSize (editorWidth, editorHeight);
        overlay->setGlowPosition (0.3f, 0.7f);
        target.clear (target.getBounds(), juce::Colours::black);
        overlay->setBreathing (breathing);

        for (int i = 0; i < warmUpFrames; ++i)
            frame();
    }

    void frame()
    {
        overlay->timerCallback();
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        overlay->paint (g);
        benchmark::DoNotOptimize (target.getPixelData());
        benchmark::ClobberMemory();
    }

    float scale;
    juce::Image mask = loadImage ("VELLO_Main_pill_mask_png");
    juce::Image target { juce::Image::ARGB, PhysicalPixels::extent (editorWidth, scale),
                         PhysicalPixels::extent (editorHeight, scale), true };
    std::unique_ptr<GlowOverlay> overlay;
};

// Mid-breath, past the opening flash, with the pointer glow settled: the
// central glow changes on every frame, so both gradients and the fade are
// drawn each time, from the kept field.
// The argument is the scale in hundredths.
void glowFrame (benchmark::State& state)
{
    GlowBench bench (true, 120, (float) state.range (0) / 100.0f);

    for (auto _ : state)
        bench.frame();
}

BENCHMARK (glowFrame)->ArgName ("scale%")->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMicrosecond);

// The first frame after a new mask or size, which works out the fade band and
// the drawable area before it draws.
void glowFirstFrameAfterNewMask (benchmark::State& state)
{
    GlowBench bench (true, 120, (float) state.range (0) / 100.0f);

    for (auto _ : state)
    {
        bench.overlay->setMaskImage (bench.mask);
        bench.frame();
    }
}

BENCHMARK (glowFirstFrameAfterNewMask)->ArgName ("scale%")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// An idle editor: no signal, the flash long over, the pointer at rest. The
// stop colours no longer change, so the frame is the kept image drawn again.
void glowFrameIdle (benchmark::State& state)
{
    GlowBench bench (false, 600, (float) state.range (0) / 100.0f);

    for (auto _ : state)
        bench.frame();
}

BENCHMARK (glowFrameIdle)->ArgName ("scale%")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
} // namespace
