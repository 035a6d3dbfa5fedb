#include "processor/FractionalDelayLine.h"

#include <gtest/gtest.h>

namespace
{
using FrameworkLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

TEST (FractionalDelayLine, KeepsTheFrameworkLinesMaximum)
{
    for (auto maximum : { 0, 1, 2, 3, 4, 1102, 288000 })
    {
        SCOPED_TRACE (maximum);
        FrameworkLine framework (maximum);
        FractionalDelayLine line (maximum);
        EXPECT_EQ (line.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());

        FractionalDelayLine resized;
        resized.setMaximumDelayInSamples (maximum);
        EXPECT_EQ (resized.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());
    }
}

// Drives both lines with the same random mix of pushes, pops, delay changes
// and clears, and compares every popped sample bit for bit. Delays cover
// whole, fractional, zero and maximum values; the mix covers pop before push
// (the tap's main lines), push before pop (the diffuser and offset lines) and
// runs of pushes or pops that move the read and write positions apart.
TEST (FractionalDelayLine, PopsWhatTheFrameworksLinePopsSampleForSample)
{
    struct Case
    {
        int maximum;
        bool resizeAfterPrepare;
        int seed;
    };

    const Case cases[] = { { 3, false, 1 }, { 17, false, 2 }, { 1102, false, 3 }, { 4000, true, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maximum);
        const juce::dsp::ProcessSpec spec { 48000.0, 512, 1 };
        FrameworkLine framework (c.resizeAfterPrepare ? 0 : c.maximum);
        FractionalDelayLine line (c.resizeAfterPrepare ? 0 : c.maximum);
        framework.prepare (spec);
        line.prepare (spec);

        if (c.resizeAfterPrepare)
        {
            framework.setMaximumDelayInSamples (c.maximum);
            line.setMaximumDelayInSamples (c.maximum);
        }

        juce::Random random (c.seed);
        const auto maximum = (float) c.maximum;
        const float delays[] = { 0.0f, 1.0f, 1.7916267f, 0.3333333f, maximum * 0.5f + 0.25f, maximum - 0.5f, maximum };

        for (int step = 0; step < 200000; ++step)
        {
            const auto choice = random.nextInt (1000);

            if (choice < 450)
            {
                const auto sample = random.nextFloat() * 2.0f - 1.0f;
                framework.pushSample (0, sample);
                line.pushSample (sample);
            }
            else if (choice < 900)
            {
                ASSERT_EQ (line.popSample(), framework.popSample (0)) << "step " << step;
            }
            else if (choice < 999)
            {
                const auto delay = delays[random.nextInt ((int) std::size (delays))];
                framework.setDelay (delay);
                line.setDelay (delay);
                ASSERT_EQ (line.getDelay(), framework.getDelay());
            }
            else
            {
                framework.reset();
                line.reset();
            }
        }
    }
}
} // namespace
