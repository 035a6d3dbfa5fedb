#include "editor/GlowOverlay.h"
#include "editor/ImageResources.h"
#include "editor/PhysicalPixels.h"
#include "tests/editor/ControlTestSupport.h"
#include "tests/editor/LiteralGlow.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr int editorWidth = 413;
constexpr int editorHeight = 442;

// The editor's settings without the clock: tests step the animation by hand.
GlowSettings steppedSettings()
{
    GlowSettings s;
    s.frameRate = 0;
    return s;
}

void tick (GlowOverlay& overlay, int times)
{
    for (int i = 0; i < times; ++i)
        overlay.timerCallback();
}

juce::Image paintInto (GlowOverlay& overlay, juce::Colour background)
{
    juce::Image target (juce::Image::ARGB, std::max (1, overlay.getWidth()), std::max (1, overlay.getHeight()), true);
    target.clear (target.getBounds(), background);
    juce::Graphics g (target);
    overlay.paint (g);
    return target;
}

// The literal frame drawn as paint draws it, onto the same background.
juce::Image paintLiteral (const juce::Image& glowImage, int width, int height, juce::Colour background)
{
    juce::Image target (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    target.clear (target.getBounds(), background);

    if (glowImage.isValid())
    {
        juce::Graphics g (target);
        g.setOpacity (1.0f);
        g.drawImageAt (glowImage, 0, 0);
    }

    return target;
}

// Compares the stored premultiplied bytes, so a rounding difference in any
// channel of any pixel shows.
::testing::AssertionResult sameImage (const juce::Image& actual, const juce::Image& expected)
{
    if (actual.isValid() != expected.isValid())
        return ::testing::AssertionFailure() << "one image is null";

    if (! actual.isValid())
        return ::testing::AssertionSuccess();

    if (actual.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "sizes differ: " << actual.getWidth() << " x " << actual.getHeight()
                                             << " against " << expected.getWidth() << " x " << expected.getHeight();

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    int differing = 0, firstX = -1, firstY = -1;
    juce::uint32 firstActual = 0, firstExpected = 0;

    for (int y = 0; y < a.height; ++y)
    {
        for (int x = 0; x < a.width; ++x)
        {
            const auto pa = reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y))->getNativeARGB();
            const auto pe = reinterpret_cast<const juce::PixelARGB*> (e.getPixelPointer (x, y))->getNativeARGB();

            if (pa != pe && differing++ == 0)
            {
                firstX = x;
                firstY = y;
                firstActual = pa;
                firstExpected = pe;
            }
        }
    }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differing << " pixels differ, first at (" << firstX << ", " << firstY
                                         << "): " << juce::String::toHexString ((int) firstActual) << " against "
                                         << juce::String::toHexString ((int) firstExpected);
}

int countNonTransparent (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

juce::Image literalFrameOf (const GlowOverlay& overlay, const juce::Image& mask, float scale = 1.0f)
{
    return LiteralGlow::renderGlowImage (overlay.getSettings(), mask, overlay.getWidth(), overlay.getHeight(),
                                         LiteralGlow::stateOf (overlay), scale);
}

// Paints the overlay as it stands and checks its glow image, and what it
// drew over an opaque background, against the literal frame.
void expectFrame (GlowOverlay& overlay, const juce::Image& literal)
{
    const auto background = juce::Colour (0xFF203040);
    const auto drawn = paintInto (overlay, background);

    if (literal.isValid())
    {
        EXPECT_TRUE (sameImage (overlay.getGlowImage(), literal));
    }

    EXPECT_TRUE (sameImage (drawn, paintLiteral (literal, overlay.getWidth(), overlay.getHeight(), background)));
}

juce::Image pillMask()
{
    return loadImage ("VELLO_Main_pill_mask_png");
}

TEST (GlowSettings, DefaultRecordCarriesTheEditorsValues)
{
    const GlowSettings s;
    EXPECT_EQ (s.maskOffsetX, 32.0f);
    EXPECT_EQ (s.maskOffsetY, 27.0f);
    EXPECT_EQ (s.innerColour.getARGB(), 0xFFFFE4B5u);
    EXPECT_EQ (s.baseColour.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (s.midColour.getARGB(), 0xFFFFF5EEu);
    EXPECT_EQ (s.breathStep, 0.14f);
    EXPECT_EQ (s.flashStep, 0.12f);
    EXPECT_EQ (s.attack, 0.05f);
    EXPECT_EQ (s.release, 0.25f);
    EXPECT_EQ (s.baseLevel, 0.2f);
    EXPECT_EQ (s.radiusFactor, 0.25f);
    EXPECT_EQ (s.peakLevel, 0.8f);
    EXPECT_EQ (s.minLevel, 0.0f);
    EXPECT_EQ (s.falloffRadius, 8);
    EXPECT_EQ (s.frameRate, 30);
}

TEST (GlowOverlay, StartsDarkAndCentred)
{
    GlowOverlay overlay (GlowSettings {});
    EXPECT_FALSE (overlay.getMaskImage().isValid());
    EXPECT_FALSE (overlay.getGlowImage().isValid());
    EXPECT_EQ (overlay.getBreathPhase(), 0.0f);
    EXPECT_EQ (overlay.getModulationLevel(), 0.0f);
    EXPECT_EQ (overlay.getCurrentBaseLevel(), 0.0f);
    EXPECT_EQ (overlay.getGlowX(), 0.5f);
    EXPECT_EQ (overlay.getGlowY(), 0.5f);
    EXPECT_FALSE (overlay.isFlashActive());
    EXPECT_EQ (overlay.getFlashPhase(), 0.0f);
    EXPECT_FALSE (overlay.isBreathing());
    EXPECT_FALSE (overlay.isOpaque());

    // Sized and masked but not yet ticked: both levels are 0, nothing is drawn.
    overlay.setMaskImage (pillMask());
    overlay.setSize (editorWidth, editorHeight);
    const auto background = juce::Colour (0xFF102030);
    EXPECT_TRUE (sameImage (paintInto (overlay, background), paintLiteral ({}, editorWidth, editorHeight, background)));
}

TEST (GlowOverlay, TimerPeriodFollowsTheFrameRate)
{
    struct Case
    {
        int frameRate;
        bool running;
        int intervalMs;
    };

    const Case cases[] = {
        { 30, true, 33 }, { 7, true, 142 }, { 1000, true, 1 }, { 2000, true, 1 }, { 0, false, 0 }, { -5, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frameRate);
        GlowSettings s;
        s.frameRate = c.frameRate;
        GlowOverlay overlay (s);
        EXPECT_EQ (overlay.isTimerRunning(), c.running);

        if (c.running)
        {
            EXPECT_EQ (overlay.getTimerInterval(), c.intervalMs);
        }
    }
}

TEST (GlowOverlay, AnimatesOnItsOwnClock)
{
    GlowOverlay overlay (GlowSettings {});
    overlay.triggerFlash();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return overlay.getModulationLevel() > 0.0f; }, 2000));
    EXPECT_GT (overlay.getCurrentBaseLevel(), 0.0f);
}

TEST (GlowOverlay, GlowPositionIsClampedAndMovesOnlyBeyondTheDeadBand)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> calls;
        float expectedX, expectedY;
    };

    const Case cases[] = {
        { "clamped into the unit square", { { 1.5f, -2.0f } }, 1.0f, 0.0f },
        { "within the band on both axes", { { 0.505f, 0.5f } }, 0.5f, 0.5f },
        { "beyond the band on x", { { 0.52f, 0.5f } }, 0.52f, 0.5f },
        { "beyond the band on y only, x stored too", { { 0.505f, 0.48f } }, 0.505f, 0.48f },
        { "a slow drift moves in steps", { { 0.505f, 0.5f }, { 0.51f, 0.5f }, { 0.515f, 0.5f } }, 0.515f, 0.5f },
        { "clamped values compare against the stored ones", { { 1.0f, 1.0f }, { 7.0f, 1.005f } }, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GlowOverlay overlay (steppedSettings());

        for (const auto& [x, y] : c.calls)
            overlay.setGlowPosition (x, y);

        EXPECT_EQ (overlay.getGlowX(), c.expectedX);
        EXPECT_EQ (overlay.getGlowY(), c.expectedY);
    }
}

TEST (GlowOverlay, FlashRisesOnceAndEndsOnTheTwentySeventhTick)
{
    GlowOverlay overlay (steppedSettings());
    overlay.triggerFlash();
    EXPECT_TRUE (overlay.isFlashActive());

    tick (overlay, 1);
    EXPECT_NEAR (overlay.getFlashPhase(), 0.12f, 1e-6f);
    EXPECT_NEAR (overlay.getModulationLevel(), std::sin (0.12f) * 0.8f * 0.05f, 1e-6f); // about 0.0048
    EXPECT_FLOAT_EQ (overlay.getCurrentBaseLevel(), 0.01f);

    tick (overlay, 25);
    EXPECT_TRUE (overlay.isFlashActive());
    EXPECT_NEAR (overlay.getFlashPhase(), 26 * 0.12f, 1e-4f);

    tick (overlay, 1);
    EXPECT_FALSE (overlay.isFlashActive());
    EXPECT_EQ (overlay.getFlashPhase(), 0.0f);

    // With the flash over and no breathing the target is 0: the level falls
    // by the release share (a quarter) of its value on each tick.
    const auto before = overlay.getModulationLevel();
    tick (overlay, 1);
    EXPECT_FLOAT_EQ (overlay.getModulationLevel(), before * 0.75f);
}

TEST (GlowOverlay, TriggerDuringAFlashRestartsIt)
{
    GlowOverlay overlay (steppedSettings());
    overlay.triggerFlash();
    tick (overlay, 10);
    overlay.triggerFlash();
    EXPECT_TRUE (overlay.isFlashActive());
    EXPECT_EQ (overlay.getFlashPhase(), 0.0f);
    tick (overlay, 26);
    EXPECT_TRUE (overlay.isFlashActive());
    tick (overlay, 1);
    EXPECT_FALSE (overlay.isFlashActive());
}

TEST (GlowOverlay, BreathingSwingsBetweenMinAndPeakAndKeepsItsPhase)
{
    // Coefficients of 1 make the level follow its target exactly, and quarter
    // turns land the phase on the sine's extremes.
    auto s = steppedSettings();
    s.attack = 1.0f;
    s.release = 1.0f;
    s.minLevel = 0.2f;
    s.peakLevel = 0.6f;
    s.breathStep = 1.5707964f;
    GlowOverlay overlay (s);
    overlay.setBreathing (true);

    const float expected[] = { 0.6f, 0.4f, 0.2f, 0.4f, 0.6f };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i + 1);
        tick (overlay, 1);
        EXPECT_NEAR (overlay.getModulationLevel(), expected[i], 1e-5f);
        EXPECT_GE (overlay.getBreathPhase(), 0.0f);
        EXPECT_LT (overlay.getBreathPhase(), 6.2831855f);
    }

    // Off: the phase stands and the target is 0. On again: it goes on from there.
    const auto phase = overlay.getBreathPhase();
    overlay.setBreathing (false);
    tick (overlay, 3);
    EXPECT_EQ (overlay.getBreathPhase(), phase);
    EXPECT_EQ (overlay.getModulationLevel(), 0.0f);
    overlay.setBreathing (true);
    tick (overlay, 1);
    EXPECT_NEAR (overlay.getBreathPhase(), phase + s.breathStep, 1e-5f);
}

TEST (GlowOverlay, FlashOverridesBreathingWhichAdvancesUnderneath)
{
    auto s = steppedSettings();
    s.attack = 1.0f;
    s.release = 1.0f;
    GlowOverlay overlay (s);
    overlay.setBreathing (true);
    overlay.triggerFlash();
    tick (overlay, 3);
    EXPECT_NEAR (overlay.getModulationLevel(), std::sin (3 * 0.12f) * 0.8f, 1e-5f);
    EXPECT_NEAR (overlay.getBreathPhase(), 3 * 0.14f, 1e-5f);
}

TEST (GlowOverlay, BreathingWithTheEditorsSettings)
{
    GlowOverlay overlay (steppedSettings());
    overlay.setBreathing (true);
    float lowest = 1.0f, highest = 0.0f;

    // 45 ticks make a cycle; the phase wraps and the level stays within the swing.
    for (int i = 0; i < 450; ++i)
    {
        tick (overlay, 1);
        ASSERT_GE (overlay.getBreathPhase(), 0.0f);
        ASSERT_LT (overlay.getBreathPhase(), 6.2831855f);

        if (i >= 90)
        {
            lowest = std::min (lowest, overlay.getModulationLevel());
            highest = std::max (highest, overlay.getModulationLevel());
        }
    }

    EXPECT_GE (lowest, 0.0f);
    EXPECT_LE (highest, 0.8f);
    EXPECT_GT (highest - lowest, 0.3f);
    EXPECT_NEAR (overlay.getCurrentBaseLevel(), 0.2f, 1e-5f);
}

TEST (GlowOverlay, TakesNoClicks)
{
    bool ignored = true, ignoredChildren = true;
    GlowOverlay overlay (GlowSettings {});
    overlay.getInterceptsMouseClicks (ignored, ignoredChildren);
    EXPECT_FALSE (ignored);
    EXPECT_FALSE (ignoredChildren);

    // Over a control, the pointer finds the control, not the overlay above it.
    juce::Component parent, control;
    parent.setSize (100, 100);
    control.setBounds (10, 10, 50, 50);
    overlay.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (control);
    parent.addAndMakeVisible (overlay);
    parent.setVisible (true);
    EXPECT_EQ (parent.getComponentAt (20, 20), &control);
    EXPECT_EQ (parent.getComponentAt (80, 80), &parent);
}

TEST (GlowOverlay, DrawsNothingWithoutAnImage)
{
    GlowOverlay overlay (steppedSettings());
    overlay.triggerFlash();
    tick (overlay, 10);
    const auto background = juce::Colour (0xFF405060);

    // Before the first sized layout there is no image to render into.
    EXPECT_TRUE (sameImage (paintInto (overlay, background), paintLiteral ({}, 1, 1, background)));

    overlay.setSize (60, 40);
    ASSERT_TRUE (overlay.getGlowImage().isValid());
    const auto image = overlay.getGlowImage();

    // A zero size keeps the image the overlay had.
    overlay.setSize (0, 0);
    EXPECT_EQ (overlay.getGlowImage(), image);

    // The next positive size replaces it with a fresh one of that size.
    overlay.setSize (30, 20);
    EXPECT_NE (overlay.getGlowImage(), image);
    EXPECT_EQ (overlay.getGlowImage().getBounds(), juce::Rectangle<int> (30, 20));
    EXPECT_EQ (countNonTransparent (overlay.getGlowImage()), 0);
}

struct PillCase
{
    const char* name;
    int flashTicks; // ticks after the opening flash
    int breathingTicks; // further ticks with breathing on
    int quietTicks; // further ticks with breathing off
    float pointerX, pointerY;
};

// States the editor goes through, with the pointer in the middle, at the
// corners and just over the panel's edges.
const PillCase pillCases[] = {
    { "first tick of the flash, pointer centred", 1, 0, 0, 0.5f, 0.5f },
    { "flash at its peak, pointer on the top edge", 13, 0, 0, 0.5f, 27.0f / editorHeight },
    { "flash fading, pointer in the top left corner", 24, 0, 0, 0.0f, 0.0f },
    { "mid-breath, pointer on the left edge", 27, 11, 0, 34.0f / editorWidth, 0.5f },
    { "breath at its height, pointer bottom right", 27, 40, 0, 1.0f, 1.0f },
    { "breath at its low, pointer on a rounded corner", 27, 62, 0, 70.0f / editorWidth, 40.0f / editorHeight },
    { "breathing stopped, pointer glow alone", 27, 20, 200, 0.8f, 0.9f },
};

TEST (GlowOverlay, DrawsTheLiteralFrameOnThePillMask)
{
    const auto mask = pillMask();
    ASSERT_TRUE (mask.isValid());

    for (const auto& c : pillCases)
    {
        SCOPED_TRACE (c.name);
        GlowOverlay overlay (steppedSettings());
        overlay.setMaskImage (mask);
        overlay.setSize (editorWidth, editorHeight);
        overlay.triggerFlash();
        tick (overlay, c.flashTicks);
        overlay.setBreathing (true);
        tick (overlay, c.breathingTicks);
        overlay.setBreathing (false);
        tick (overlay, c.quietTicks);
        overlay.setGlowPosition (c.pointerX, c.pointerY);

        const auto literal = literalFrameOf (overlay, mask);
        expectFrame (overlay, literal);

        // A second frame from the kept field draws the same again.
        expectFrame (overlay, literal);
    }
}

// On a screen that shows the editor enlarged (a host's content scale, a
// high-resolution desktop) the frame is rendered at the screen's pixels, every
// length grown by the scale, and drawn one to one: no enlarged 1x picture.
TEST (GlowOverlay, DrawsTheLiteralFrameAtTheScreensScale)
{
    const auto mask = pillMask();
    const auto background = juce::Colour (0xFF203040);

    for (const auto scale : { 1.25f, 1.5f, 2.0f, 1.0f })
    {
        SCOPED_TRACE (scale);
        GlowOverlay overlay (steppedSettings());
        overlay.setMaskImage (mask);
        overlay.setSize (editorWidth, editorHeight);
        overlay.triggerFlash();
        tick (overlay, 13);
        overlay.setGlowPosition (34.0f / editorWidth, 0.8f);

        // Twice: the second frame comes from the kept field.
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto width = PhysicalPixels::extent (editorWidth, scale);
            const auto height = PhysicalPixels::extent (editorHeight, scale);
            juce::Image drawn (juce::Image::ARGB, width, height, true);
            drawn.clear (drawn.getBounds(), background);
            {
                juce::Graphics g (drawn);
                g.addTransform (juce::AffineTransform::scale (scale));
                overlay.paint (g);
            }

            const auto literal = literalFrameOf (overlay, mask, scale);
            EXPECT_EQ (overlay.getRenderScale(), scale);
            EXPECT_TRUE (sameImage (overlay.getGlowImage(), literal));
            EXPECT_TRUE (sameImage (drawn, paintLiteral (literal, width, height, background)));
        }
    }
}

// The pointer glow sits where the pointer is, on both axes, at every scale:
// the editor hands over the pointer's position as shares of its size, and a
// pointer outside the window leaves the glow on the nearest point of its edge.
TEST (GlowOverlay, PointerGlowSitsUnderThePointer)
{
    struct Case
    {
        juce::Point<float> pointer, expected; // editor pixels
    };

    const Case cases[] = {
        { { 60, 380 }, { 60, 380 } },   { { 350, 40 }, { 350, 40 } },   { { 20, 30 }, { 20, 30 } },
        { { -40, 300 }, { 0, 300 } },   { { 500, 100 }, { 413, 100 } }, { { 200, -20 }, { 200, 0 } },
        { { 450, 480 }, { 413, 442 } },
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + ": " + c.pointer.toString());
            GlowOverlay overlay (steppedSettings()); // no flash: the pointer glow alone
            overlay.setSize (editorWidth, editorHeight);
            tick (overlay, 200);
            overlay.setGlowPosition (c.pointer.x / (float) editorWidth, c.pointer.y / (float) editorHeight);

            juce::Image drawn (juce::Image::ARGB, PhysicalPixels::extent (editorWidth, scale),
                               PhysicalPixels::extent (editorHeight, scale), true);
            {
                juce::Graphics g (drawn);
                g.addTransform (juce::AffineTransform::scale (scale));
                overlay.paint (g);
            }

            // The middle of the brightest pixels.
            int brightest = 0;
            juce::Point<double> sum;
            int count = 0;

            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    brightest = std::max (brightest, (int) drawn.getPixelAt (x, y).getAlpha());

            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    if (drawn.getPixelAt (x, y).getAlpha() == brightest)
                    {
                        sum += { x + 0.5, y + 0.5 };
                        ++count;
                    }

            ASSERT_GT (count, 0);
            const auto centre = (sum / (double) count).toFloat() / scale;
            EXPECT_LT (centre.getDistanceFrom (c.expected), 2.0f) << "glow at " << centre.toString();
        }
    }
}

// A small shape: a filled ellipse, a lone pixel of alpha 1 of 255 away from
// it and a soft edge on one side.
juce::Image smallMask (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image mask (format, width, height, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillEllipse (4.3f, 3.0f, (float) width * 0.5f, (float) height * 0.6f);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRect (width - 6, 2, 3, height - 4);
    }

    if (format != juce::Image::RGB)
        mask.setPixelAt (width / 2 + 3, height - 3, juce::Colour (0x01FFFFFF));

    return mask;
}

TEST (GlowOverlay, DrawsTheLiteralFrameForOtherMasksAndSettings)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        int maskWidth, maskHeight;
        float offsetX, offsetY;
        int radius;
        int width, height;
        float pointerX, pointerY;
        float baseLevel = 0.2f, radiusFactor = 0.25f;
    };

    const auto argb = juce::Image::ARGB;
    const Case cases[] = {
        { "inside the overlay, fractional offsets", argb, 40, 30, 10.9f, 5.2f, 3, 80, 60, 0.3f, 0.4f },
        { "negative offset, mask larger than the overlay", argb, 70, 60, -7.5f, -3.9f, 8, 50, 40, 0.9f, 0.1f },
        { "hanging off the right and bottom", argb, 40, 30, 45.0f, 35.0f, 5, 70, 50, 0.7f, 0.8f },
        { "no fade width", argb, 40, 30, 10.0f, 10.0f, 0, 60, 60, 0.5f, 0.5f },
        { "single-channel mask", juce::Image::SingleChannel, 40, 30, 12.0f, 8.0f, 4, 64, 48, 0.2f, 0.7f },
        { "mask without alpha: all of it is shape", juce::Image::RGB, 20, 16, 20.0f, 12.0f, 6, 64, 48, 0.4f, 0.4f },
        { "taller than wide", argb, 30, 40, 6.0f, 20.0f, 7, 45, 90, 0.5f, 0.3f },
        // A bright, small pointer glow shows its rim: the fill around it must
        // reach every pixel the gradient colours.
        { "small bright pointer glow", argb, 30, 20, 30.0f, 30.0f, 4, 90, 80, 0.3f, 0.35f, 1.0f, 0.05f },
        { "pointer glow off the overlay's edge", argb, 30, 20, 30.0f, 30.0f, 4, 90, 80, 0.0f, 1.0f, 1.0f, 0.1f },
        { "central glow alone", argb, 40, 30, 10.0f, 10.0f, 6, 64, 48, 0.5f, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = steppedSettings();
        s.maskOffsetX = c.offsetX;
        s.maskOffsetY = c.offsetY;
        s.falloffRadius = c.radius;
        s.baseLevel = c.baseLevel;
        s.radiusFactor = c.radiusFactor;
        const auto mask = smallMask (c.format, c.maskWidth, c.maskHeight);

        GlowOverlay overlay (s);
        overlay.setMaskImage (mask);
        overlay.setSize (c.width, c.height);
        overlay.triggerFlash();
        tick (overlay, 12);
        overlay.setGlowPosition (c.pointerX, c.pointerY);

        expectFrame (overlay, literalFrameOf (overlay, mask));
    }
}

TEST (GlowOverlay, DrawsTheLiteralFrameThroughAComponentTree)
{
    // As a window paints it: through a parent with a background, at an
    // offset inside it and at display scales, against a component that
    // paints the literal frame in the same place.
    struct Case
    {
        int x, y;
        float scale;
    };

    const Case cases[] = { { 0, 0, 1.0f }, { 5, 7, 1.0f }, { 0, 0, 2.0f }, { 3, 2, 1.5f } };

    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF304050)); }
    };

    // The literal frame at the scale it is painted at, drawn one to one.
    struct LiteralOverlay : juce::Component
    {
        juce::Image frame;
        float frameScale = 1.0f;

        void paint (juce::Graphics& g) override
        {
            g.setOpacity (1.0f);
            g.drawImageTransformed (frame, juce::AffineTransform::scale (1.0f / frameScale));
        }
    };

    auto s = steppedSettings();
    s.maskOffsetX = 8.0f;
    s.maskOffsetY = 6.0f;
    s.falloffRadius = 5;
    const auto mask = smallMask (juce::Image::ARGB, 40, 30);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + " at " + juce::String (c.scale));
        Backdrop window, literalWindow;
        GlowOverlay overlay (s);
        LiteralOverlay literal;

        for (auto* w : { &window, &literalWindow })
            w->setSize (70, 60);

        window.addAndMakeVisible (overlay);
        literalWindow.addAndMakeVisible (literal);
        overlay.setMaskImage (mask);
        overlay.setBounds (c.x, c.y, 64, 48);
        literal.setBounds (overlay.getBounds());
        overlay.triggerFlash();
        tick (overlay, 9);
        overlay.setGlowPosition (0.6f, 0.3f);
        literal.frame = literalFrameOf (overlay, mask, c.scale);
        literal.frameScale = c.scale;
        ASSERT_TRUE (literal.frame.isValid());

        EXPECT_TRUE (sameImage (window.createComponentSnapshot (window.getLocalBounds(), true, c.scale),
                                literalWindow.createComponentSnapshot (literalWindow.getLocalBounds(), true, c.scale)));
    }
}

TEST (GlowOverlay, FollowsANewMaskOrSize)
{
    auto s = steppedSettings();
    s.maskOffsetX = 8.0f;
    s.maskOffsetY = 6.0f;
    s.falloffRadius = 5;
    const auto first = smallMask (juce::Image::ARGB, 40, 30);
    const auto second = smallMask (juce::Image::ARGB, 24, 36);

    GlowOverlay overlay (s);
    overlay.setSize (64, 48);
    overlay.triggerFlash();
    tick (overlay, 10);

    // Without a mask the glow is drawn uncut.
    expectFrame (overlay, literalFrameOf (overlay, {}));

    overlay.setMaskImage (first);
    expectFrame (overlay, literalFrameOf (overlay, first));

    // Each frame draws its own state, not one kept from before.
    overlay.setGlowPosition (0.9f, 0.2f);
    expectFrame (overlay, literalFrameOf (overlay, first));
    tick (overlay, 1);
    expectFrame (overlay, literalFrameOf (overlay, first));

    overlay.setMaskImage (second);
    expectFrame (overlay, literalFrameOf (overlay, second));

    overlay.setSize (50, 70);
    expectFrame (overlay, literalFrameOf (overlay, second));

    overlay.setMaskImage ({});
    expectFrame (overlay, literalFrameOf (overlay, {}));
}

TEST (GlowOverlay, FadeKeepsTheDistanceShareOfTheAlpha)
{
    // One faint mask pixel in the middle; with no flash only the pointer glow,
    // centred over it, is drawn.
    auto s = steppedSettings();
    s.maskOffsetX = 20.0f;
    s.maskOffsetY = 20.0f;
    juce::Image mask (juce::Image::ARGB, 1, 1, true);
    mask.setPixelAt (0, 0, juce::Colour (0x01FFFFFF));

    GlowOverlay uncut (s), cut (s);
    cut.setMaskImage (mask);

    for (auto* overlay : { &uncut, &cut })
    {
        overlay->setSize (41, 41);
        tick (*overlay, 60);
        paintInto (*overlay, juce::Colours::transparentBlack);
    }

    struct Case
    {
        int x, y;
        float share;
    };

    // Distance 0 is the shape; 1 keeps an eighth, exactly 8 keeps all.
    const Case cases[] = { { 20, 20, 0.0f }, { 21, 20, 0.125f }, { 20, 24, 0.5f }, { 28, 20, 1.0f }, { 20, 12, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const int original = uncut.getGlowImage().getPixelAt (c.x, c.y).getAlpha();
        ASSERT_GT (original, 0);
        EXPECT_EQ ((int) cut.getGlowImage().getPixelAt (c.x, c.y).getAlpha(), (int) (c.share * (float) original));
    }

    // Beyond the fade width nothing changes.
    EXPECT_EQ (cut.getGlowImage().getPixelAt (29, 20), uncut.getGlowImage().getPixelAt (29, 20));
    EXPECT_EQ (cut.getGlowImage().getPixelAt (26, 26), uncut.getGlowImage().getPixelAt (26, 26));
}
} // namespace

// A tick asks for a repaint exactly when the frame it leads to differs from the
// last one asked for, so an editor at rest stops redrawing the window beneath.
TEST (GlowOverlay, AsksForARepaintOnlyWhenItsFrameChanges)
{
    GlowOverlay overlay (steppedSettings());
    overlay.setMaskImage (pillMask());
    overlay.setSize (editorWidth, editorHeight);
    overlay.setVisible (true); // an invisible component asks for no repaints at all
    auto* counter = new RepaintCounter (overlay);
    overlay.setCachedComponentImage (counter);
    overlay.triggerFlash();

    const auto background = juce::Colour (0xFF645240);
    auto lastAskedFor = paintInto (overlay, background);

    // Every tick of a flash, a settling glow, a breath and pointer moves: a frame
    // that differs from the last one asked for must be asked for again.
    for (int i = 0; i < 160; ++i)
    {
        SCOPED_TRACE (i);

        if (i == 40)
            overlay.setBreathing (true);

        if (i == 90)
            overlay.setBreathing (false);

        if (i % 25 == 0)
            overlay.setGlowPosition (0.1f + 0.005f * (float) i, 0.8f - 0.004f * (float) i);

        const auto before = counter->requests;
        overlay.timerCallback();
        const auto frame = paintInto (overlay, background);

        if (! sameImage (frame, lastAskedFor))
            EXPECT_EQ (counter->requests, before + 1);

        if (counter->requests > before)
            lastAskedFor = frame;
    }

    // At rest: the flash is over, the levels have settled, nothing moves.
    tick (overlay, 400);
    const auto atRest = counter->requests;
    tick (overlay, 60);
    EXPECT_EQ (counter->requests, atRest);

    // A pointer move beyond the dead band, a new mask or a new size changes the frame.
    overlay.setGlowPosition (0.9f, 0.1f);
    tick (overlay, 1);
    EXPECT_EQ (counter->requests, atRest + 1);

    overlay.setMaskImage (pillMask());
    tick (overlay, 1);
    EXPECT_EQ (counter->requests, atRest + 2);
}
