/*
 * Tests ArcSlider from its bare geometry up to its place in the editor. Most cases pass a track
 * and an optional handle picture through setArc, set indicatorImage directly, then feed synthetic
 * pointer events straight into the mouse handlers. The outcome is read back as a position, a
 * slider value, drawn pixels, listener events or the parameter traffic a host would see. Slider
 * values double as track proportions from 0 to 1. The fixture adds a processor and a slider
 * attachment, and the last test uses a whole editor, because the read-out and the hovered control
 * belong to it.
 */
#include "ControlTestSupport.h"

#include "editor/ArcSlider.h"
#include "editor/EditorLayout.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Leaving out the handle passes a null image with width and height 0, which is how the tests get a
// slider without a handle.
void setArc (ArcSlider& slider, const EditorLayout::ArcArguments& a, const juce::Image& handle = {})
{
    // The picture's full size goes in; hit testing and painting work from half of it, so a 47 x 42
    // image covers about 23 x 21 px on screen.
    slider.setArcParameters (a.centreX, a.centreY, a.radiusX, a.radiusY, a.startX, a.startY, a.endX, a.endY, handle,
                             (float) handle.getWidth(), (float) handle.getHeight());
}

// Tap 1's cell of the editor: feedback track at x 49, tone track at x 83, both
// from y 79 (proportion 0) up to y 10, about a centre at (38.26, 15.99).
const auto feedbackArc = EditorLayout::knobCells[0].feedbackArguments();
const auto toneArc = EditorLayout::knobCells[0].toneArguments();

// A quarter of an ellipse: from the left of the centre (angle pi) clockwise on
// screen to above it (angle 3 pi / 2), radii 20 after halving.
const EditorLayout::ArcArguments quarterArc { 50.0f, 50.0f, 40.0f, 40.0f, 30.0f, 50.0f, 50.0f, 30.0f };

constexpr float bulge = 20.066f; // 0.7 x 24.38 + 3
} // namespace

// On the vertical tracks y runs linearly with the proportion p, while the expected sideways bow
// fits bulge x sqrt (1 - (2p - 1)^2). At 0.25 that gives y = 79 - 69 x 0.25 = 61.75. The same
// formula shows why the snap cases matter: at 0.0009 the bow would already be about 1.2 px, far
// beyond the tolerance.
TEST (ArcSlider, HandlePositionFollowsTheTrack)
{
    // Same track with only the horizontal radius removed, so the bow has to come from the
    // fallback: 49 - (17 + 3) = 29 at mid-track.
    auto noRadius = feedbackArc;
    noRadius.radiusX = 0.0f;

    struct Case
    {
        const char* name;
        EditorLayout::ArcArguments arc;
        float proportion;
        juce::Point<float> expected;
    } cases[] = {
        { "negative gives the start", feedbackArc, -0.5f, { 49.0f, 79.0f } },
        { "zero gives the start", feedbackArc, 0.0f, { 49.0f, 79.0f } },
        { "below 0.001 snaps to the start", feedbackArc, 0.0009f, { 49.0f, 79.0f } },
        { "above 0.999 snaps to the end", feedbackArc, 0.9991f, { 49.0f, 10.0f } },
        { "beyond 1 gives the end", feedbackArc, 1.5f, { 49.0f, 10.0f } },
        { "feedback bows left by the full bulge mid-track", feedbackArc, 0.5f, { 49.0f - bulge, 44.5f } },
        { "tone bows right by the full bulge mid-track", toneArc, 0.5f, { 83.0f + bulge, 44.5f } },
        { "a quarter along the bulge is sqrt(0.75) of it",
          feedbackArc,
          0.25f,
          { 49.0f - bulge * std::sqrt (0.75f), 61.75f } },
        { "no radius bows by 17 + 3", noRadius, 0.5f, { 29.0f, 44.5f } },
        { "arc start", quarterArc, 0.0f, { 30.0f, 50.0f } },
        { "arc middle", quarterArc, 0.5f, { 50.0f - 20.0f * 0.70710678f, 50.0f - 20.0f * 0.70710678f } },
        { "arc end", quarterArc, 1.0f, { 50.0f, 30.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ArcSlider slider;
        setArc (slider, c.arc);
        // The proportion is passed in directly, so the slider's own value plays no part and
        // out-of-range inputs reach the clamping.
        const auto position = slider.getHandlePosition (c.proportion);
        EXPECT_NEAR (position.x, c.expected.x, 1.0e-3f);
        EXPECT_NEAR (position.y, c.expected.y, 1.0e-3f);
    }
}

// Only the pointer's direction from the centre (50, 50) counts, not its distance. The point (90,
// 10) lies at 7 pi / 4, which is 1.5 times the quarter sweep past the start and so clamps to 1.
TEST (ArcSlider, ProportionFromAngleOnAnArc)
{
    ArcSlider slider;
    setArc (slider, quarterArc);

    struct Case
    {
        const char* name;
        juce::Point<float> pointer;
        float expected;
    } cases[] = {
        { "on the start ray", { 10.0f, 50.0f }, 0.0f },
        { "halfway round, any distance", { 0.0f, 0.0f }, 0.5f },
        { "on the end ray", { 50.0f, 0.0f }, 1.0f },
        { "past the end clamps to 1", { 90.0f, 10.0f }, 1.0f },
        // Short of the start the angle is read the long way round: still 1.
        { "just short of the start", { 10.0f, 55.0f }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (slider.getProportionFromAngle (c.pointer), c.expected, 1.0e-5f);
    }

    // An arc with no sweep reads 0 wherever the pointer is.
    setArc (slider, { 50.0f, 50.0f, 40.0f, 40.0f, 30.0f, 50.0f, 10.0f, 50.0f });
    // Start and end both lie left of the centre, at angle pi, so the sweep to divide by is 0. The
    // exact comparison pins the result to a plain 0 rather than a NaN or a clamped 1.
    EXPECT_EQ (slider.getProportionFromAngle ({ 50.0f, 0.0f }), 0.0f);
}

// The angle is 1 + 260 x proportion degrees, so the picture is never quite at zero turn; the
// painting test below inverts this same formula.
TEST (ArcSlider, IndicatorTurnsFromOneTo261Degrees)
{
    ArcSlider slider;
    EXPECT_NEAR (juce::radiansToDegrees (slider.getIndicatorAngle (0.0f)), 1.0f, 1.0e-4f);
    EXPECT_NEAR (juce::radiansToDegrees (slider.getIndicatorAngle (1.0f)), 261.0f, 1.0e-3f);
}

// The handle's area is a rectangle and the indicator's a circle, and a point in either one counts.
// Each reach is a quarter of the handle picture's size plus 10 px: 47 / 4 + 10 = 21.75, so 21 px
// to the side hits and 22 px misses.
TEST (ArcSlider, HitAreaIsTheHandleOrIndicatorOnly)
{
    struct Case
    {
        const char* name;
        juce::Image handle, indicator;
        juce::Point<int> point;
        bool hit;
    } cases[] = {
        // Handle at proportion 0 sits at (49, 79); a 48 x 40 picture reaches
        // 12 + 10 px to each side and 10 + 10 px up and down, ends included.
        { "handle centre", solidImage (48, 40), {}, { 49, 79 }, true },
        { "handle left edge", solidImage (48, 40), {}, { 27, 79 }, true },
        { "left of the handle", solidImage (48, 40), {}, { 26, 79 }, false },
        { "handle right edge", solidImage (48, 40), {}, { 71, 79 }, true },
        { "right of the handle", solidImage (48, 40), {}, { 72, 79 }, false },
        { "handle top edge", solidImage (48, 40), {}, { 49, 59 }, true },
        { "above the handle", solidImage (48, 40), {}, { 49, 58 }, false },
        { "handle bottom edge", solidImage (48, 40), {}, { 49, 99 }, true },
        { "below the handle", solidImage (48, 40), {}, { 49, 100 }, false },
        // The editor's 47 x 42 handle: 21.75 px to the sides, 20.5 px up and down.
        { "47 x 42 at 21 px", solidImage (47, 42), {}, { 70, 99 }, true },
        { "47 x 42 at 22 px", solidImage (47, 42), {}, { 71, 79 }, false },
        { "47 x 42 at 21 px below", solidImage (47, 42), {}, { 49, 100 }, false },
        // The indicator turns about (centreX + 24, centreY + 27) = (62.26,
        // 42.99); a 95 x 96 picture takes a circle of radius 24 around it.
        { "indicator centre", {}, solidImage (95, 96), { 62, 43 }, true },
        { "indicator rim", {}, solidImage (95, 96), { 86, 43 }, true },
        { "outside the indicator", {}, solidImage (95, 96), { 87, 43 }, false },
        { "indicator, not the handle's place", {}, solidImage (95, 96), { 49, 79 }, false },
        { "handle missed, indicator hit", solidImage (48, 40), solidImage (95, 96), { 62, 43 }, true },
        { "neither picture", {}, {}, { 49, 79 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ArcSlider slider;
        setArc (slider, feedbackArc, c.handle);
        slider.indicatorImage = c.indicator;
        // The handle's rectangle moves with the value; 0 puts it at the track's start, which the
        // points above are measured from.
        slider.setValue (0.0);
        EXPECT_EQ (slider.hitTest (c.point.x, c.point.y), c.hit);
    }
}

TEST (ArcSlider, TakesItsIndicatorEvenWhenMarkedClickThrough)
{
    // The editor marks the level knob as taking no clicks; its own hit test
    // must still win, or the indicator could never be dragged.
    juce::Component parent;
    parent.setBounds (0, 0, 200, 200);
    // A component starts out invisible, and getComponentAt finds nothing in an invisible parent.
    parent.setVisible (true);
    ArcSlider slider;
    slider.indicatorImage = solidImage (95, 96);
    setArc (slider, toneArc);
    slider.setInterceptsMouseClicks (false, false);
    slider.setBounds (0, 0, 121, 89);
    parent.addAndMakeVisible (slider);

    // The first point is the indicator's centre. The second lies inside the slider's bounds but
    // outside the circle, so it must fall through to the parent.
    EXPECT_EQ (parent.getComponentAt (62, 43), &slider);
    EXPECT_EQ (parent.getComponentAt (5, 5), &parent);
}

// Three drag modes share these rules. An indicator without a handle moves by 1 per 150 px of
// height, so 75 px up takes 0.2 to 0.7. A handle on a vertical track moves by 1 per track length,
// 34.5 / 69 = 0.5. A handle on a true arc takes the pointer's angle outright. The events go
// directly to the handlers, so a press may lie outside the hit area.
TEST (ArcSlider, LeftButtonDragRules)
{
    struct Case
    {
        const char* name;
        bool handle; // otherwise the indicator alone
        EditorLayout::ArcArguments arc;
        double startValue;
        juce::Point<float> from, to;
        double expected;
    } cases[] = {
        { "indicator: 75 px up from 0.2", false, feedbackArc, 0.2, { 60, 100 }, { 60, 25 }, 0.7 },
        { "indicator: 200 px up stops at 1", false, feedbackArc, 0.2, { 60, 250 }, { 60, 50 }, 1.0 },
        { "indicator: down past 0 stops at 0", false, feedbackArc, 0.2, { 60, 10 }, { 60, 100 }, 0.0 },
        { "indicator: sideways changes nothing", false, feedbackArc, 0.2, { 60, 40 }, { 160, 40 }, 0.2 },
        // A vertical track is dragged relative to the press: the track is 69 px
        // long and runs upwards.
        { "vertical: half the track up", true, feedbackArc, 0.2, { 40, 70 }, { 40, 35.5f }, 0.7 },
        { "vertical: press anywhere, no jump", true, feedbackArc, 0.2, { 10, 5 }, { 10, 5 }, 0.2 },
        { "vertical: down past the start stops at 0", true, feedbackArc, 0.2, { 40, 40 }, { 40, 140 }, 0.0 },
        { "vertical: up past the end stops at 1", true, toneArc, 0.9, { 90, 40 }, { 90, 0 }, 1.0 },
        // An arc track jumps to the pointer's angle.
        { "arc: jumps to the pointer's angle", true, quarterArc, 0.0, { 30, 50 }, { 0, 0 }, 0.5 },
        { "arc: past the end stops at 1", true, quarterArc, 0.0, { 30, 50 }, { 90, 10 }, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Under a parent that is not the editor the read-out calls are skipped.
        juce::Component parent;
        ArcSlider slider;
        parent.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 121, 89);
        setArc (slider, c.arc, c.handle ? solidImage (47, 42) : juce::Image());
        if (! c.handle)
            slider.indicatorImage = solidImage (95, 96);
        slider.setValue (c.startValue);

        // Empty modifiers mean that no button is held, as when a pointer merely passes over.
        slider.mouseEnter (mouseEventAt (slider, c.from, {}));
        pressDragRelease (slider, c.from, c.to);
        slider.mouseExit (mouseEventAt (slider, c.to, {}));

        EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-3);
        // Release has to clear both drag anchors, so that nothing from this drag carries over into
        // the next one.
        EXPECT_EQ (slider.dragStartY, 0.0f);
        EXPECT_EQ (slider.dragStartProportion, 0.0f);
    }
}

// The knob bound to a real parameter the way the editor binds it.
class ArcSliderHost : public ::testing::Test
{
protected:
    // The declaration order matters: members are destroyed in reverse, so the attachment lets go
    // of the slider and the parameter while both still exist.
    VELLOTAPAudioProcessor processor;
    ArcSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    void bind (const juce::String& id)
    {
        // Bounds match the size used by the other tests; the track itself is not set here, so a
        // test that drags along it calls setArc as well.
        slider.setBounds (0, 0, 121, 89);
        attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, id, slider);
    }

    // The id must be one the processor registered, since getParameter returns null for an unknown
    // one.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
};

// A host records automation between the begin and end of a gesture, so each drag must give one
// begin, at least one change and one end. A doubled or missing bracket fails, and so does a change
// outside the pair.
TEST_F (ArcSliderHost, EveryLeftButtonDragIsOneGesture)
{
    struct Case
    {
        const char* name;
        bool handle;
        juce::ModifierKeys mods;
        juce::Point<float> from, to;
    } cases[] = {
        { "handle, left button", true, leftButton, { 40, 60 }, { 40, 20 } },
        { "indicator, left button", false, leftButton, { 60, 80 }, { 60, 20 } },
        // The framework slider's own rotary drag brackets its changes itself.
        { "handle, right button", true, rightButton, { 40, 60 }, { 80, 20 } },
        { "indicator, right button", false, rightButton, { 60, 80 }, { 90, 20 } },
    };

    bind (ParameterIds::delay1Tone);
    auto& tone = parameter (ParameterIds::delay1Tone);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The slider and parameter are shared by the cases, so each starts again from 0.3. This
        // happens before the recorder exists, which keeps the reset out of the traffic.
        tone.setValueNotifyingHost (0.3f);
        setArc (slider, toneArc, c.handle ? solidImage (47, 42) : juce::Image());
        // Clears the picture left by the previous case, so that exactly one of the two is there to
        // be dragged.
        slider.indicatorImage = c.handle ? juce::Image() : solidImage (95, 96);

        HostTrafficRecorder host (tone);
        pressDragRelease (slider, c.from, c.to, c.mods);

        EXPECT_TRUE (host.isOneGestureWithChanges()) << host.traffic;
        EXPECT_NE (tone.getValue(), 0.3f);
        // The exact match holds because the parameter's normalised value and the slider's value
        // share the range 0 to 1.
        EXPECT_EQ (tone.getValue(), (float) slider.getValue());
    }
}

TEST_F (ArcSliderHost, WheelStaysTheFrameworkSlidersOwn)
{
    bind (ParameterIds::delay1Volume);
    slider.indicatorImage = solidImage (95, 96);
    auto& volume = parameter (ParameterIds::delay1Volume);
    HostTrafficRecorder host (volume);

    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    slider.mouseWheelMove (mouseEventAt (slider, { 60, 40 }, {}), wheel);

    // One wheel step is a complete gesture with a single change; a second bracket added around the
    // framework's own would show up here as extra letters.
    EXPECT_EQ (host.traffic, "BVE");
    EXPECT_GT (volume.getValue(), 0.5f);
}

TEST (ArcSlider, ADragCutShortByTeardownStillReportsItsEnd)
{
    // Listeners that outlive the knob (the editor's drag watch) must not be
    // left believing a drag is still running.
    struct DragWatch : juce::Slider::Listener
    {
        // The base class requires this override; it stays empty so that the string holds only drag
        // starts and ends.
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { events += 'S'; }
        void sliderDragEnded (juce::Slider*) override { events += 'E'; }
        std::string events;
    } watch;

    {
        ArcSlider knob;
        knob.setBounds (0, 0, 121, 89);
        setArc (knob, toneArc, solidImage (47, 42));
        knob.addListener (&watch);
        knob.mouseDown (mouseEventAt (knob, { 90, 44 }));
        knob.mouseDrag (mouseEventAt (knob, { 90, 20 }));
        // No mouseUp follows, so the knob is destroyed at the end of this scope with the drag
        // still open, while the watch lives on outside it.
        EXPECT_EQ (watch.events, "S");
    }

    EXPECT_EQ (watch.events, "SE");
}

// The corner is found by truncating, not rounding: at value 0 it is 49 - 11.75 = 37.25, giving 37,
// and 79 - 10.5 = 68.5, giving 68. At value 1 the top is -0.5, which truncates to 0 where rounding
// down would give -1.
TEST (ArcSliderPainting, HandleLandsAtHalfSizeAroundItsPosition)
{
    ArcSlider slider;
    slider.setBounds (0, 0, 121, 89);
    setArc (slider, feedbackArc, solidImage (47, 42));

    struct Case
    {
        const char* name;
        double value;
        juce::Rectangle<int> expected; // (int)(hx - 11.75), (int)(hy - 10.5), 23 x 21
    } cases[] = {
        { "at the start", 0.0, { 37, 68, 23, 21 } },
        { "mid-track, bowed left", 0.5, { 17, 34, 23, 21 } }, // hx 28.934, hy 44.5
        { "at the end, top truncated toward zero", 1.0, { 37, 0, 23, 21 } }, // (int) -0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setValue (c.value);

        // One pixel of margin around the slider shows that nothing else is drawn.
        juce::Image canvas (juce::Image::ARGB, 123, 91, true);
        {
            // The inner scope ends the Graphics before any pixel is read, so the drawing is
            // finished by then.
            juce::Graphics g (canvas);
            g.setOrigin (1, 1);
            slider.paint (g);
        }

        const auto drawn = c.expected.translated (1, 1).getIntersection (canvas.getBounds());
        // Checks every pixel both ways, inside the rectangle and outside it. The assertion leaves
        // the whole test at the first mismatch instead of reporting thousands.
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                ASSERT_EQ (isDrawn (canvas, x, y), drawn.contains (x, y)) << x << ", " << y;
    }
}

TEST (ArcSliderPainting, IndicatorTurnsClockwiseAboutItsCentre)
{
    // Top half red, bottom half blue: where red lands shows the turn.
    juce::Image indicator (juce::Image::ARGB, 40, 40, true);
    indicator.clear ({ 0, 0, 40, 20 }, juce::Colours::red);
    indicator.clear ({ 0, 20, 40, 20 }, juce::Colours::blue);

    ArcSlider slider;
    slider.setBounds (0, 0, 121, 89);
    slider.indicatorImage = indicator;
    setArc (slider, { 20.0f, 10.0f, 0, 0, 0, 0, 0, 0 }); // turns about (44, 37)

    // Solves 1 degree + value x 260 degrees = 90 degrees, in radians, which gives a value of about
    // 0.342.
    const auto quarterTurn = (juce::MathConstants<float>::halfPi - 0.017453292f) / 4.537856f;

    struct Case
    {
        const char* name;
        double value;
        juce::Point<int> redAt, blueAt;
    } cases[] = {
        { "at 0 it stands upright", 0.0, { 44, 32 }, { 44, 42 } },
        { "a quarter turn puts the top on the right", quarterTurn, { 49, 37 }, { 39, 37 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setValue (c.value);
        const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds(), false);

        // The sampled points lie 5 px from the centre, midway into each coloured half, so neither
        // the 1 degree offset nor blended edges disturb the exact colour match.
        EXPECT_EQ (snapshot.getPixelAt (c.redAt.x, c.redAt.y), juce::Colours::red);
        EXPECT_EQ (snapshot.getPixelAt (c.blueAt.x, c.blueAt.y), juce::Colours::blue);
        // Drawn at half size: 20 x 20 around (44, 37), nothing beyond.
        EXPECT_FALSE (isDrawn (snapshot, 44, 25));
        // The picture's right edge is at 44 + 10 = 54, so this point is just clear of it, as the
        // one above is clear of the top edge at 27.
        EXPECT_FALSE (isDrawn (snapshot, 56, 37));
        EXPECT_FALSE (isDrawn (snapshot, 0, 0));
    }
}

// The editor's hoveredControl records which knob owns the read-out. Entering or pressing a knob
// claims it, and an exit hides the label only when it comes from the owner.
TEST (ArcSliderInEditor, EnterAndPressShowTheReadOutAndOnlyTheOwnerHidesIt)
{
    // Declared before the editor, which refers to it and so has to be destroyed first.
    VELLOTAPAudioProcessor processor;
    VELLOTAPAudioProcessorEditor editor (processor);

    struct Case
    {
        ArcSlider* knob;
        ArcSlider* neighbour; // shares the knob's cell
        const char* readOut;
    } cases[] = {
        { editor.feedbackKnobs[0], editor.toneKnobs[0], "DLY 1 feedback " },
        { editor.toneKnobs[1], editor.volumeKnobs[1], "DLY 2 tone - " },
        { editor.volumeKnobs[3], editor.feedbackKnobs[3], "DLY 4 level " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readOut);
        auto& knob = *c.knob;

        // Only the start of the text is compared, and a failure prints the whole label.
        knob.mouseEnter (mouseEventAt (knob, { 1, 1 }, {}));
        EXPECT_EQ (editor.hoveredControl, &knob);
        EXPECT_TRUE (editor.infoLabel.isVisible());
        EXPECT_TRUE (editor.infoLabel.getText().startsWith (c.readOut)) << editor.infoLabel.getText();

        // Leaving a knob that is not the hovered one leaves the read-out alone.
        c.neighbour->mouseExit (mouseEventAt (*c.neighbour, { 1, 1 }, {}));
        EXPECT_EQ (editor.hoveredControl, &knob);
        EXPECT_TRUE (editor.infoLabel.isVisible());

        knob.mouseExit (mouseEventAt (knob, { 1, 1 }, {}));
        EXPECT_EQ (editor.hoveredControl, nullptr);
        EXPECT_FALSE (editor.infoLabel.isVisible());

        // A press claims the read-out too, whichever button.
        knob.mouseDown (mouseEventAt (knob, { 1, 1 }, rightButton));
        knob.mouseUp (mouseEventAt (knob, { 1, 1 }, rightButton));
        EXPECT_EQ (editor.hoveredControl, &knob);
        EXPECT_TRUE (editor.infoLabel.getText().startsWith (c.readOut));
        // Releasing the button does not give up the read-out, so it is reset by hand before the
        // next knob is tried.
        editor.hideInfo();
        editor.hoveredControl = nullptr;
    }
}
