#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

// What the open editor costs the message thread: one 30 Hz frame of the whole
// window (the editor's tick, the glow's tick, then everything painted as the
// window would paint it), and opening the editor.
namespace
{
struct EditorBench
{
    EditorBench()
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
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelData());
        benchmark::ClobberMemory();
    }

    VELLOTAPAudioProcessor processor;
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
    juce::Image target { juce::Image::ARGB, EditorLayout::editorWidth, EditorLayout::editorHeight, true };
};

void editorFrame (benchmark::State& state)
{
    EditorBench bench;

    for (auto _ : state)
        bench.frame (bench.editor->getLocalBounds());
}

BENCHMARK (editorFrame)->Unit (benchmark::kMicrosecond);

void editorFrameWithAListOpen (benchmark::State& state)
{
    EditorBench bench;
    auto& dropdown = *bench.editor->noteDropdowns[1];
    dropdown.openPopup();
    dropdown.hoveredRow = 7;

    for (auto _ : state)
        bench.frame (bench.editor->getLocalBounds());
}

BENCHMARK (editorFrameWithAListOpen)->Unit (benchmark::kMicrosecond);

// What the hover read-out's own repaint covers: the read-out and the hovered
// knob's cell (the glow repaints the whole window on its own ticks).
void readOutRepaint (benchmark::State& state)
{
    EditorBench bench;
    const auto area = bench.editor->infoLabel.getBounds().getUnion (
        bench.editor->hoveredControl->getBounds().expanded (VELLOTAPAudioProcessorEditor::controlPaintingMargin));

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
    EditorBench bench;

    for (auto _ : state)
    {
        juce::Graphics g (bench.target);
        bench.editor->paint (g);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (backgroundKept)->Unit (benchmark::kMicrosecond);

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
