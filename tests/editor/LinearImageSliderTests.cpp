/*
 * Plays made-up mouse events to a LinearImageSlider and checks its value, the traffic its
 * parameter sends, the pixels it paints and the editor's read-out. setGeometry puts the editor's
 * own track on a slider, and valueAtX turns a pointer position into the proportion expected there.
 * The fixture ties a slider to the mix parameter through an attachment; the last test uses the
 * slider inside a real editor, where the read-out can pass from one control to another.
 */
#include "ControlTestSupport.h"

#include "editor/ArcSlider.h"
#include "editor/EditorLayout.h"
#include "editor/LinearImageSlider.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The editor's geometry for the 71 x 36 handle: band (20, 0, 165, 12), the
// handle centre running from x 24 to x 155 at y 6.
const auto mix = EditorLayout::mixTrack();

void setGeometry (LinearImageSlider& slider, const juce::Image& handle)
{
    slider.setTrackGeometry (mix.bandX, mix.bandY, mix.bandWidth, mix.bandHeight, mix.startX, mix.endX, handle);
    slider.setBounds (0, 0, mix.bounds.getWidth(), mix.bounds.getHeight());
}

double valueAtX (float x)
{
    // The run is 155 - 24 = 131 px, so x 110.5 gives 86.5 / 131, about 0.660. Nothing is clamped,
    // so cases that leave the run state 0.0 or 1.0 themselves.
    return (double) ((x - mix.startX) / (mix.endX - mix.startX));
}
} // namespace

TEST (LinearImageSlider, HitAreaIsTheHandleWithAFivePixelMargin)
{
    // At proportion 0 the handle centre is (24, 6); a 71 x 36 picture reaches
    // 17.75 + 5 px to each side and 9 + 5 px up and down, ends included.
    struct Case
    {
        // Across, the area runs from 24 - 22.75 = 1.25 to 46.75, so pixel 2 is in and 1 is out, 46
        // in and 47 out. Up and down it runs from exactly -8 to 20, so those two rows show that
        // the ends count.
        juce::Point<int> point;
        bool hit;
    } cases[] = {
        { { 24, 6 }, true },   { { 2, 6 }, true },   { { 1, 6 }, false },   { { 46, 6 }, true },
        { { 47, 6 }, false },  { { 24, -8 }, true }, { { 24, -9 }, false }, { { 24, 20 }, true },
        { { 24, 21 }, false }, { { 46, 20 }, true }, { { 47, 21 }, false },
    };

    LinearImageSlider slider;
    setGeometry (slider, solidImage (71, 36));
    slider.setValue (0.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.point.toString());
        EXPECT_EQ (slider.hitTest (c.point.x, c.point.y), c.hit);
    }

    // Without a picture there is nothing to grab, not even at the handle centre.
    LinearImageSlider bare;
    setGeometry (bare, {});
    EXPECT_FALSE (bare.hitTest (24, 6));
}

TEST (LinearImageSlider, LeftButtonPressAndDragRules)
{
    // The handle starts at proportion 0.5: centre x 89.5.
    struct Case
    {
        const char* name;
        // Pointer x at the press and at the end of the drag; equal values mean a press without
        // movement.
        float press, drag;
        double expected;
    } cases[] = {
        { "20 px beside the handle grabs it without a jump", 109.5f, 109.5f, 0.5 },
        { "21 px beside the handle jumps under the pointer", 110.5f, 110.5f, valueAtX (110.5f) },
        { "21 px to the left jumps too", 68.5f, 68.5f, valueAtX (68.5f) },
        { "a jump past the start stops at the start", 0.0f, 0.0f, 0.0 },
        { "a jump past the end stops at the end", 300.0f, 300.0f, 1.0 },
        { "after a jump the drag continues from there", 130.0f, 140.0f, valueAtX (140.0f) },
        // Grabbed 10 px right of its centre and moved 30 px: the centre moves 30 px.
        { "an off-centre grab keeps its offset", 99.5f, 129.5f, valueAtX (119.5f) },
        { "a drag past the end stops at the end", 89.5f, 400.0f, 1.0 },
        { "a drag past the start stops at the start", 89.5f, -100.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Under a parent that is not the editor the read-out calls are skipped.
        juce::Component parent;
        LinearImageSlider slider;
        parent.addAndMakeVisible (slider);
        setGeometry (slider, solidImage (71, 36));
        slider.setValue (0.5);

        slider.mouseEnter (mouseEventAt (slider, { c.press, 6 }, {}));
        pressDragRelease (slider, { c.press, 6 }, { c.drag, 9 });
        slider.mouseExit (mouseEventAt (slider, { c.drag, 9 }, {}));

        // A thousandth of the 131 px run is about 0.13 px, so a slip of one pixel fails.
        EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-3);
        EXPECT_EQ (slider.dragStartMouseX, 0.0f);
        EXPECT_EQ (slider.dragStartHandleX, 0.0f);
    }
}

class LinearImageSliderHost : public ::testing::Test
{
protected:
    LinearImageSliderHost()
    {
        setGeometry (slider, solidImage (71, 36));
        // The attachment already exists here, so the slider follows and its handle centre stands
        // at x 89.5, which the press positions below rely on.
        mixParameter.setValueNotifyingHost (0.5f);
    }

    VELLOTAPAudioProcessor processor;
    LinearImageSlider slider;
    // Declared after the processor and the slider because it refers to both and must be destroyed
    // before them.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment { processor.parameters, ParameterIds::mix, slider };
    juce::RangedAudioParameter& mixParameter = *processor.parameters.getParameter (ParameterIds::mix);
};

TEST_F (LinearImageSliderHost, EachLeftButtonPressToReleaseIsOneGesture)
{
    struct Case
    {
        const char* name;
        float press, drag;
    } cases[] = {
        { "grab and drag", 89.5f, 120.0f },
        { "jump without a drag", 140.0f, 140.0f },
        { "jump, then drag", 40.0f, 60.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set back before the recorder is made, so the reset is not recorded. From x 89.5 the
        // presses at 140 and 40 are far enough away to jump.
        mixParameter.setValueNotifyingHost (0.5f);
        HostTrafficRecorder host (mixParameter);

        pressDragRelease (slider, { c.press, 6 }, { c.drag, 6 });

        EXPECT_TRUE (host.isOneGestureWithChanges()) << host.traffic;
        EXPECT_EQ (mixParameter.getValue(), (float) slider.getValue());
    }
}

TEST_F (LinearImageSliderHost, OtherButtonsChangeAndSendNothing)
{
    HostTrafficRecorder host (mixParameter);

    // With the left button this press, 59.5 px from the handle centre, would jump and the drag
    // would follow, so the button alone makes the difference.
    pressDragRelease (slider, { 30, 6 }, { 150, 6 }, rightButton);

    EXPECT_EQ (host.traffic, "");
    EXPECT_EQ (slider.getValue(), 0.5);
}

TEST_F (LinearImageSliderHost, WheelStaysTheFrameworkSlidersOwn)
{
    HostTrafficRecorder host (mixParameter);

    // The vertical delta is negative, so the value must fall. Only the direction is checked, as
    // the step size is the framework's.
    slider.mouseWheelMove (mouseEventAt (slider, { 89, 6 }, {}), { 0.0f, -0.5f, false, false, false });

    EXPECT_EQ (host.traffic, "BVE");
    EXPECT_LT (mixParameter.getValue(), 0.5f);
}

TEST (LinearImageSliderPainting, HandleLandsAtHalfSizeBeyondTheSlidersRectangle)
{
    LinearImageSlider slider;
    setGeometry (slider, solidImage (71, 36));

    struct Case
    {
        const char* name;
        double value;
        juce::Rectangle<int> expected; // (int)(hx - 17.75), (int)(6 - 9), 35 x 18
    } cases[] = {
        { "at the start", 0.0, { 6, -3, 35, 18 } },
        { "halfway", 0.5, { 71, -3, 35, 18 } }, // hx 89.5
        { "at the end", 1.0, { 137, -3, 35, 18 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setValue (c.value);

        // The handle pokes out of the slider, which paints unclipped: give it room.
        juce::Image canvas (juce::Image::ARGB, mix.bounds.getWidth() + 20, mix.bounds.getHeight() + 20, true);
        {
            juce::Graphics g (canvas);
            g.setOrigin (10, 10);
            slider.paint (g);
        }

        const auto drawn = c.expected.translated (10, 10);
        // Compares both ways: a gap inside the rectangle fails just as a stray pixel outside it
        // does. The origin shift puts the handle's row -3 on canvas row 7.
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                ASSERT_EQ (isDrawn (canvas, x, y), drawn.contains (x, y)) << x << ", " << y;
    }

    // Unclipped painting lets the handle spill over the slider's edge, and not being opaque makes
    // the parent paint what lies behind it.
    EXPECT_TRUE (slider.isPaintingUnclipped());
    EXPECT_FALSE (slider.isOpaque());
}

TEST (LinearImageSliderInEditor, EnterAndPressShowTheReadOutAndOnlyTheOwnerHidesIt)
{
    VELLOTAPAudioProcessor processor;
    VELLOTAPAudioProcessorEditor editor (processor);
    auto& mixSlider = *editor.mixSlider;
    auto& knob = *editor.volumeKnobs[0];

    mixSlider.mouseEnter (mouseEventAt (mixSlider, { 1, 1 }, {}));
    EXPECT_EQ (editor.hoveredControl, &mixSlider);
    EXPECT_TRUE (editor.infoLabel.getText().startsWith ("global mix ")) << editor.infoLabel.getText();

    // A right-button press changes nothing but still shows the read-out.
    knob.mouseEnter (mouseEventAt (knob, { 1, 1 }, {}));
    const auto value = mixSlider.getValue();
    // The knob was entered last and holds the read-out, so this press has to take it back.
    mixSlider.mouseDown (mouseEventAt (mixSlider, { 150, 6 }, rightButton));
    mixSlider.mouseUp (mouseEventAt (mixSlider, { 150, 6 }, rightButton));
    EXPECT_EQ (editor.hoveredControl, &mixSlider);
    EXPECT_TRUE (editor.infoLabel.getText().startsWith ("global mix "));
    EXPECT_EQ (mixSlider.getValue(), value);

    // The knob no longer owns the read-out, so its exit must leave the mix text standing.
    knob.mouseExit (mouseEventAt (knob, { 1, 1 }, {}));
    EXPECT_TRUE (editor.infoLabel.isVisible());
    mixSlider.mouseExit (mouseEventAt (mixSlider, { 1, 1 }, {}));
    EXPECT_EQ (editor.hoveredControl, nullptr);
    EXPECT_FALSE (editor.infoLabel.isVisible());
}
