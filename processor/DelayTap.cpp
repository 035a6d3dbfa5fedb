#include "processor/DelayTap.h"

#include <algorithm>

void DelayTap::prepare (const juce::dsp::ProcessSpec& spec, int seed)
{
    leftLine.prepare (spec);
    rightLine.prepare (spec);
    offsetLine.prepare (spec);
    offsetLine.setMaximumDelayInSamples (maximumDelaySamples);

    toneFilter.prepare (spec);
    diffuser.prepare (spec.sampleRate, seed);

    randomOffset = 2.0f * juce::Random (seed).nextFloat();
}

void DelayTap::setFeedback (float value)
{
    feedback = value < 0.0f ? 0.0f : juce::jmin (value, 0.95f);
}

void DelayTap::setTone (float value)
{
    toneFilter.setTone (value);
}

void DelayTap::setDelaySamples (int samples)
{
    delaySamples = juce::jlimit (0, maximumDelaySamples, samples);
}

void DelayTap::process (juce::AudioBuffer<float>& buffer, float diffuserScale)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (processDelayNetwork (left, right, left, right, buffer.getNumSamples(), diffuserScale))
        toneFilter.process (buffer);
}

// One step of each mode, for one sample (float) or for several consecutive
// samples in the lanes of a Float4 or a Float8, at an offset into the runs. In
// every mode both main lines are read before anything is written for the same
// sample: that is what makes the echo land after exactly the delay.

struct DelayTap::Standard
{
    static constexpr bool usesOffsetLine = false, usesDiffuser = true;

    float feedback, diffuserGain;

    template <typename Sample>
    void step (const Runs& runs, int j) const noexcept
    {
        const auto w = runs.left.pop<Sample> (j);
        const auto a = runs.right.pop<Sample> (j);

        // Each side feeds back only into itself; the input enters its own line unmixed.
        runs.left.push (j, load<Sample> (runs.inLeft + j) + feedback * w);
        runs.right.push (j, load<Sample> (runs.inRight + j) + feedback * a);

        const auto mid = (a + w) * 0.5f;
        const auto side = (w - a) * 0.5f;
        Sample diffusedLeft, diffusedRight;
        runs.diffuser.step (j, mid, diffusedLeft, diffusedRight);

        store (runs.outLeft + j, (diffusedLeft + diffusedLeft * 0.5f * 0.5f) * diffuserGain + (side + mid));
        store (runs.outRight + j, (diffusedRight + diffusedRight * 0.5f * 0.5f) * diffuserGain + (mid - side));
    }
};

struct DelayTap::PingPong
{
    static constexpr bool usesOffsetLine = false, usesDiffuser = false;

    float feedback;
    bool startsLeft;

    template <typename Sample>
    void step (const Runs& runs, int j) const noexcept
    {
        const auto mono = (load<Sample> (runs.inLeft + j) + load<Sample> (runs.inRight + j)) * 0.5f;
        const auto w = runs.left.pop<Sample> (j);
        const auto a = runs.right.pop<Sample> (j);

        // The crossing path's 0.98 is fixed; only the return to the starting
        // side carries the feedback.
        if (startsLeft)
        {
            runs.left.push (j, mono + feedback * a);
            runs.right.push (j, 0.98f * w);
        }
        else
        {
            runs.right.push (j, mono + feedback * w);
            runs.left.push (j, 0.98f * a);
        }

        store (runs.outLeft + j, w);
        store (runs.outRight + j, a);
    }
};

struct DelayTap::Offset
{
    static constexpr bool usesOffsetLine = true, usesDiffuser = false;

    float feedback;
    bool startsLeft;

    template <typename Sample>
    void step (const Runs& runs, int j) const noexcept
    {
        const auto mono = (load<Sample> (runs.inLeft + j) + load<Sample> (runs.inRight + j)) * 0.5f;
        const auto w = runs.left.pop<Sample> (j);
        const auto a = runs.right.pop<Sample> (j);
        const auto x = mono + ((a + w) * 0.5f) * feedback;

        // The second side is fed through the offset line, pushed before it is
        // popped, so its echoes trail by exactly a third of the delay. A third
        // of a short delay may round down to less than the lanes of one step,
        // or to no whole sample: the read then takes samples just written.
        runs.offset.push (j, x);
        const auto y = runs.offset.pop<Sample> (j);

        (startsLeft ? runs.left : runs.right).push (j, x);
        (startsLeft ? runs.right : runs.left).push (j, y);
        store (runs.outLeft + j, w);
        store (runs.outRight + j, a);
    }
};

bool DelayTap::processDelayNetwork (const float* inLeft, const float* inRight, float* left, float* right,
                                    int numSamples, float diffuserScale) noexcept
{
    if (delaySamples < 1)
        return false;

    juce::ScopedNoDenormals noDenormals;

    // The line would limit the delay itself, but only after asserting; at the
    // longest delay the offset is cut off either way.
    const auto delay = juce::jmin ((float) delaySamples + randomOffset, (float) leftLine.getMaximumDelayInSamples());
    leftLine.setDelay (delay);
    rightLine.setDelay (delay);

    const Block block { inLeft, inRight, left, right, numSamples };
    const auto startsLeft = tapIndex % 2 == 0;

    if (mode == DelayMode::pingPong)
    {
        runMode (PingPong { feedback, startsLeft }, block);
    }
    else if (mode == DelayMode::offset)
    {
        offsetLine.setDelay ((float) delaySamples / 3.0f);
        runMode (Offset { feedback, startsLeft }, block);
    }
    else
    {
        runMode (Standard { feedback, diffuserScale * 0.7f }, block);
    }

    return true;
}

// One driver runs every mode at every width. Between the points where a read or
// write meets the end of a ring, the rings are plain arrays and the steps go as
// wide as the machine allows: with whole delays of at least as many samples as
// a step has lanes, no read among those lanes reaches a sample written among
// them, so reading all the lanes and then writing them gives the samples of
// single steps. Near a ring's end, and with delays shorter than the lanes, the
// steps narrow down to single samples, slower but the same.

template <typename Mode>
void DelayTap::runMode (const Mode& modeStep, const Block& block) noexcept
{
    if (LaneWidth::current() == 8)
        runEightLanes (modeStep, block);
    else
        run<Float4> (modeStep, block);
}

template <typename Mode>
VELLOTAP_EIGHT_LANES void DelayTap::runEightLanes (const Mode& modeStep, const Block& block) noexcept
{
    run<Float8> (modeStep, block);
}

template <typename Wide, typename Mode>
void DelayTap::run (const Mode& modeStep, const Block& block) noexcept
{
    for (int n = 0; n < block.numSamples;)
    {
        const auto runs = startRuns<Mode> (block, n);
        const auto available = contiguousSteps<Mode> (block.numSamples - n);

        // A step whose older sample is at the far end of a ring goes alone.
        if (available == 0)
            modeStep.template step<float> (runs, 0);

        const auto steps = available == 0 ? 1 : stepsOf<Wide> (modeStep, runs, available);
        moveOn<Mode> (steps);
        n += steps;
    }
}

// Takes as many of the available steps as can go lanesOf<Sample> at a time,
// or, where none can, hands on to the next narrower type; single steps take
// all that are available. Returns how many steps it took.
template <typename Sample, typename Mode>
int DelayTap::stepsOf (const Mode& modeStep, const Runs& ringRuns, int available) noexcept
{
    constexpr int lanes = lanesOf<Sample>;

    // Copies the loops can keep in registers: through the references, every
    // sample stored might have changed a setting or a pointer.
    const auto stepper = modeStep;
    const auto runs = ringRuns;

    if constexpr (lanes == 1)
    {
        for (int j = 0; j < available; ++j)
            stepper.template step<float> (runs, j);

        return available;
    }
    else
    {
        const auto fits =
            leftLine.getWholeDelay() >= lanes && (! Mode::usesDiffuser || diffuser.shortestWholeDelay() >= lanes);
        const auto steps = fits ? available / lanes * lanes : 0;

        if (steps == 0)
            return stepsOf<NarrowerThan<Sample>> (modeStep, runs, available);

        for (int j = 0; j < steps; j += lanes)
            stepper.template step<Sample> (runs, j);

        return steps;
    }
}

template <typename Mode>
DelayTap::Runs DelayTap::startRuns (const Block& block, int n) noexcept
{
    Runs runs { leftLine.startRun(), rightLine.startRun(), {}, {}, block.inLeft + n, block.inRight + n,
                block.outLeft + n,   block.outRight + n };

    if constexpr (Mode::usesOffsetLine)
        runs.offset = offsetLine.startRun();

    if constexpr (Mode::usesDiffuser)
        runs.diffuser = diffuser.startRun();

    return runs;
}

template <typename Mode>
int DelayTap::contiguousSteps (int numSamples) const noexcept
{
    auto steps = std::min ({ numSamples, leftLine.contiguousSteps(), rightLine.contiguousSteps() });

    if constexpr (Mode::usesOffsetLine)
        steps = std::min (steps, offsetLine.contiguousSteps());

    if constexpr (Mode::usesDiffuser)
        steps = std::min (steps, diffuser.contiguousSteps());

    return steps;
}

template <typename Mode>
void DelayTap::moveOn (int numSteps) noexcept
{
    leftLine.moveOn (numSteps);
    rightLine.moveOn (numSteps);

    if constexpr (Mode::usesOffsetLine)
        offsetLine.moveOn (numSteps);

    if constexpr (Mode::usesDiffuser)
        diffuser.finishRun (numSteps);
}
