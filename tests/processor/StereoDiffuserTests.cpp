/*
 * Feeds an impulse, a constant and noise through a StereoDiffuser and checks where its copies
 * land, which sign they have and whether the output repeats. impulseCopies reduces an impulse
 * response to a centroid and a height per side for each copy, which two tests compare with tables;
 * run keeps the raw output for the other tests. Neither helper clears the diffuser, so a call
 * continues from the state that prepare, reset or an earlier call left.
 */
#include "processor/StereoDiffuser.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The seeds the reference engine gives its four taps, 10000 + 7919 * i. Their order matches the
// rows of delaysMs.
constexpr int seeds[] = { 10000, 17919, 25838, 33757 };

struct Copy
{
    double position;
    double left, right;
};

// A unit impulse comes out as four copies, each spread over two neighbouring
// samples by the interpolation; a copy's centroid is its delay and its sum its
// height on each side.
std::vector<Copy> impulseCopies (StereoDiffuser& diffuser, int numSamples)
{
    std::vector<Copy> copies;
    float left = 0.0f, right = 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        diffuser.process (n == 0 ? 1.0f : 0.0f, left, right);

        if (left == 0.0f && right == 0.0f)
            continue;

        // The cast truncates before the 1 is added, so a copy starting at 775 still takes sample
        // 776 once its centroid is 775.399, while 777 would open a new one.
        if (copies.empty() || n > (int) copies.back().position + 1)
            copies.push_back ({ (double) n, 0.0, 0.0 });

        auto& copy = copies.back();
        const auto weight = std::abs ((double) left);
        // Running centroid, weighted by the left level. For a delay of 775.399, about 0.3005 at
        // 775 and 0.1995 at 776 give 775.399. The old weight is the sum so far, so left must be
        // added after this line.
        copy.position = (copy.position * std::abs (copy.left) + n * weight) / (std::abs (copy.left) + weight);
        copy.left += (double) left;
        copy.right += (double) right;
    }

    return copies;
}

std::vector<std::pair<float, float>> run (StereoDiffuser& diffuser, const std::vector<float>& input)
{
    std::vector<std::pair<float, float>> output;

    for (auto sample : input)
    {
        float left, right;
        diffuser.process (sample, left, right);
        output.emplace_back (left, right);
    }

    return output;
}

std::vector<float> noise (int numSamples)
{
    juce::Random random (5);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& sample : samples)
        sample = random.nextFloat() * 2.0f - 1.0f;

    return samples;
}

TEST (StereoDiffuser, EachSeedPlacesFourSignedCopiesAtItsOwnDelays)
{
    // The delays each seed draws, in ms, ascending.
    const double delaysMs[][4] = {
        { 16.1541, 17.9883, 18.3940, 19.4791 },
        { 16.0634, 16.8142, 18.0260, 19.8780 },
        { 16.5730, 16.7676, 17.4743, 18.7327 },
        { 15.1200, 16.4021, 18.1343, 18.6572 },
    };
    // Each side has two positive and two negative copies of equal height, which is why a constant
    // input cancels.
    const double leftSigns[] = { 1, 1, -1, -1 };
    const double rightSigns[] = { 1, -1, 1, -1 };

    StereoDiffuser diffuser;

    // One diffuser, prepared again for every seed and rate: nothing of an earlier
    // preparation may linger.
    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0, 44100.0 })
    {
        for (size_t s = 0; s < std::size (seeds); ++s)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, seed " + juce::String (seeds[s]));
            diffuser.prepare (rate, seeds[s]);
            // 25 ms outlasts the longest delay in the table, 19.878 ms, so all four copies fall
            // inside the window.
            const auto copies = impulseCopies (diffuser, (int) (rate * 0.025));
            ASSERT_EQ (copies.size(), 4u);

            for (size_t k = 0; k < 4; ++k)
            {
                EXPECT_NEAR (copies[k].position * 1000.0 / rate, delaysMs[s][k], 0.0001) << "copy " << k;
                EXPECT_NEAR (copies[k].left, 0.5 * leftSigns[k], 1.0e-6) << "copy " << k;
                EXPECT_NEAR (copies[k].right, 0.5 * rightSigns[k], 1.0e-6) << "copy " << k;
            }
        }
    }
}

TEST (StereoDiffuser, TheFirstSeedsDelaysInSamples)
{
    struct Case
    {
        double rate;
        double delays[4];
    };

    // Twice and four times the 48 kHz delays at 96 and 192 kHz.
    const Case cases[] = {
        { 48000.0, { 775.399, 863.440, 882.914, 934.995 } },
        { 44100.0, { 712.398, 793.286, 811.178, 859.027 } },
        { 96000.0, { 1550.798, 1726.880, 1765.828, 1869.990 } },
        { 192000.0, { 3101.596, 3453.760, 3531.656, 3739.980 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        StereoDiffuser diffuser;
        diffuser.prepare (c.rate, seeds[0]);
        const auto copies = impulseCopies (diffuser, (int) (c.rate * 0.025));
        ASSERT_EQ (copies.size(), 4u);

        // The tolerance grows with the rate because the 96 and 192 kHz figures are multiples of
        // rounded ones: 4 * 775.399 = 3101.596 also multiplies the rounding error by four.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR (copies[k].position, c.delays[k], 0.001 * c.rate / 48000.0) << "copy " << k;
    }
}

TEST (StereoDiffuser, AConstantInputSettlesToSilenceOnBothSides)
{
    StereoDiffuser diffuser;
    diffuser.prepare (48000.0, seeds[1]);
    const auto output = run (diffuser, std::vector<float> (2000, 0.7f));

    // This seed's longest delay is 19.878 ms, about 954 samples at 48 kHz. By sample 1000 all four
    // copies read the constant, and two of each sign cancel exactly.
    for (size_t n = 1000; n < output.size(); ++n)
    {
        ASSERT_EQ (output[n].first, 0.0f) << n;
        ASSERT_EQ (output[n].second, 0.0f) << n;
    }
}

TEST (StereoDiffuser, TheSameSeedAndRateGiveTheSameOutput)
{
    const auto input = noise (4000);
    StereoDiffuser diffuser;
    diffuser.prepare (48000.0, seeds[2]);
    const auto first = run (diffuser, input);

    diffuser.prepare (48000.0, seeds[2]);
    EXPECT_EQ (run (diffuser, input), first);

    // reset must drop the previous run's tail yet keep the drawn delays, or the outputs would
    // differ.
    diffuser.reset();
    EXPECT_EQ (run (diffuser, input), first);

    diffuser.prepare (48000.0, seeds[3]);
    EXPECT_NE (run (diffuser, input), first);
}
} // namespace
