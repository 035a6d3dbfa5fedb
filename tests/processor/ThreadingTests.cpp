#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Hosts restore states and automate parameters from their own threads while
// the audio thread runs. Under ThreadSanitizer this shows any shared access
// that is not an atomic or guarded by the parameter state's lock; in every
// build it shows that the output stays finite through it all.
TEST (Threading, StatesAndParametersChangeWhileBlocksAreProcessed)
{
    VELLOTAPAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::MemoryBlock defaults, patch;
    processor.getStateInformation (defaults);

    {
        VELLOTAPAudioProcessor source;
        juce::Random random (41);

        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        source.getStateInformation (patch);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            juce::Random random (43);

            while (! stop.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int k = 0; k < block.getNumSamples(); ++k)
                        block.setSample (channel, k, random.nextFloat() - 0.5f);

                processor.processBlock (block, midi);

                for (int channel = 0; channel < 2; ++channel)
                    for (int k = 0; k < block.getNumSamples(); ++k)
                        nonFinite += std::isfinite (block.getSample (channel, k)) ? 0 : 1;

                ++blocks;
            }
        });

    std::thread host (
        [&]
        {
            for (int round = 0; round < 200; ++round)
            {
                const auto& state = round % 2 == 0 ? patch : defaults;
                processor.setStateInformation (state.getData(), (int) state.getSize());

                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
            }
        });

    std::thread automation (
        [&]
        {
            juce::Random random (47);
            const auto& parameters = processor.getParameters();

            for (int change = 0; change < 20000; ++change)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
        });

    host.join();
    automation.join();

    // Let the audio thread run a few blocks past the last change.
    const int seen = blocks.load();
    while (blocks.load() < seen + 4)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 4);
    EXPECT_EQ (nonFinite.load(), 0);
}
