#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/PhysicalPixels.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

// What the open editor costs the message thread: one 30 Hz frame of the whole
// window (the editor's tick, the glow's tick, then everything painted as the
// window would paint it), and opening the editor.
namespace
{
struct EditorBench
{
    // At `scale` screen pixels per editor pixel, as a host's content scale or a
    // high-resolution desktop draws it.
    explicit EditorBench (float scaleToUse = 1.0f) : scale (scaleToUse)
    {
        processor.signalPresent = true;

        // Past the sweep and the opening flash, mid-breath, a knob hovered with
        // its read-out showing.
        for (int tick = 0; tick < 60; ++tick)
            tickOnce();

        editor->hoveredControl = editor->toneKnobs[1];
        editor->showInfoFor (editor->hoveredControl);
    }

    void tickOnce()
    {
        editor->timerCallback();
        editor->glowOverlay->timerCallback();
    }

    void frame (juce::Rectangle<int> area)
    {
        tickOnce();
        juce::Graphics g (target);
        g.reduceClipRegion ((area.toFloat() * scale).getSmallestIntegerContainer());
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelData());
        benchmark::ClobberMemory();
    }

    float scale;
    VELLOTAPAudioProcessor processor;
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
    juce::Image target { juce::Image::ARGB, PhysicalPixels::extent (EditorLayout::editorWidth, scale),
                         PhysicalPixels::extent (EditorLayout::editorHeight, scale), true };
};

// The argument is the scale in hundredths.
float scaleOf (const benchmark::State& state)
{
    return (float) state.range (0) / 100.0f;
}

void editorFrame (benchmark::State& state)
{
    EditorBench bench (scaleOf (state));

    for (auto _ : state)
        bench.frame (bench.editor->getLocalBounds());
}

BENCHMARK (editorFrame)->ArgName ("scale%")->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMicrosecond);

void editorFrameWithAListOpen (benchmark::State& state)
{
    EditorBench bench (scaleOf (state));
    auto& dropdown = *bench.editor->noteDropdowns[1];
    dropdown.openPopup();
    dropdown.hoveredRow = 7;

    for (auto _ : state)
        bench.frame (bench.editor->getLocalBounds());
}

BENCHMARK (editorFrameWithAListOpen)->ArgName ("scale%")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// What the hover read-out's own repaint covers: the read-out and the hovered
// knob's cell (the glow repaints the whole window on its own ticks).
void readOutRepaint (benchmark::State& state)
{
    EditorBench bench;
    const auto area = bench.editor->infoLabel.getBounds().getUnion (
        bench.editor->hoveredControl->getBounds().expanded (EditorLayout::controlPaintingMargin));

    for (auto _ : state)
        bench.frame (area);
}

BENCHMARK (readOutRepaint)->Unit (benchmark::kMicrosecond);

// The background alone: stretched on every frame, against the kept stretch
// that the editor copies.
void backgroundStretchedEachFrame (benchmark::State& state)
{
    EditorBench bench;

    for (auto _ : state)
    {
        juce::Graphics g (bench.target);
        g.drawImage (bench.editor->backgroundImage, bench.editor->getLocalBounds().toFloat(),
                     juce::RectanglePlacement::stretchToFit);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (backgroundStretchedEachFrame)->Unit (benchmark::kMicrosecond);

void backgroundKept (benchmark::State& state)
{
    EditorBench bench (scaleOf (state));

    for (auto _ : state)
    {
        juce::Graphics g (bench.target);
        g.addTransform (juce::AffineTransform::scale (bench.scale));
        bench.editor->paint (g);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (backgroundKept)->ArgName ("scale%")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// Opening and closing the editor. Cold: the image cache has let go of every
// decoded image, as after the editor was closed for a while; warm: reopened at
// once, the images come from the cache.
void openEditor (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    VELLOTAPAudioProcessor processor;

    for (auto _ : state)
    {
        if (cold)
            juce::ImageCache::releaseUnusedImages();

        auto editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
    }
}

BENCHMARK (openEditor)->ArgName ("cold")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
} // namespace
