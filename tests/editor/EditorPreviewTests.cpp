#include "editor/EditorFonts.h"
#include "editor/EditorLayout.h"
#include "editor/ImageResources.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

// The compiled-in artwork put together the way the editor draws it, with every
// control at the position its layout gives it: the test checks that the
// background and the glow mask lie under the controls, and writes the picture
// to the build tree (editor-preview.png, and editor-preview-2x.png as a
// high-resolution screen shows it) for a person to look at.

namespace
{
using namespace EditorLayout;

struct EditorImages
{
    juce::Image background = loadImage ("VELLO_main_background_fixed_Glow_png");
    std::array<juce::Image, 4> indicators { loadImage ("knob_indicator_line_1_png"),
                                            loadImage ("knob_indicator_line_2_png"),
                                            loadImage ("knob_indicator_line_3_png"),
                                            loadImage ("knob_indicator_line_4_png") };
    std::array<juce::Image, 4> feedbackHandles { loadImage ("feedback_handle_1_0_position_png"),
                                                 loadImage ("feedback_handle_2_0_position_png"),
                                                 loadImage ("feedback_handle_3_0_position_png"),
                                                 loadImage ("feedback_handle_4_0_position_png") };
    std::array<juce::Image, 4> toneHandles { loadImage ("tone_handle_1_0_position_png"),
                                             loadImage ("tone_handle_2_0_position_png"),
                                             loadImage ("tone_handle_3_0_position_png"),
                                             loadImage ("tone_handle_4_0_position_png") };
    std::array<juce::Image, 2> openLists { loadImage ("dropdown_open_1_png"), loadImage ("dropdown_open_2_png") };
    juce::Image hoveredRow = loadImage ("dropdown_note_hovered_fixed_png");
    juce::Image mixHandle = loadImage ("bottom_slider_handle_png");
    std::array<juce::Image, 3> toggles { loadImage ("toggle_standard_2_png"), loadImage ("toggle_alternating_2_png"),
                                         loadImage ("toggle_offset_2_png") };
    juce::Image pillMask = loadImage ("VELLO_Main_pill_mask_png");
};

const juce::Colour textColour { 0x94e6d1b5 };
const char* const noteTexts[] = { "1/16", "1/8", "1/4T", "1/8D" };
const int toggleModes[] = { 0, 1, 2, 0 };
constexpr float proportion = 0.5f;

juce::Font listFont()
{
    return juce::Font ("Liberation Sans", listTextHeight, juce::Font::bold).withExtraKerningFactor (listTextKerning);
}

// A handle image at half size, centred on its position in the control's own
// coordinates; the conversions truncate as the controls' painting does.
juce::Rectangle<float> handleArea (const juce::Image& image, juce::Point<float> centre, juce::Point<int> origin)
{
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();
    return juce::Rectangle<int> ((int) (centre.x - w * 0.25f), (int) (centre.y - h * 0.25f), (int) (w * 0.5f),
                                 (int) (h * 0.5f))
        .translated (origin.x, origin.y)
        .toFloat();
}

// Images are drawn with the opacity of the current colour; every control of
// the editor paints with a fresh context, so the preview resets it each time.
void resetOpacity (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
}

void drawKnobs (juce::Graphics& g, const EditorImages& images, int tap)
{
    resetOpacity (g);
    const auto& cell = knobCells[(size_t) tap];
    const auto origin = cell.bounds.getPosition();
    const auto& feedback = images.feedbackHandles[(size_t) tap];
    const auto& tone = images.toneHandles[(size_t) tap];
    const auto& indicator = images.indicators[(size_t) tap];

    g.drawImage (feedback, handleArea (feedback, handlePosition (cell.feedbackTrack(), proportion), origin));
    g.drawImage (tone, handleArea (tone, handlePosition (cell.toneTrack(), proportion), origin));

    const auto w = (float) indicator.getWidth(), h = (float) indicator.getHeight();
    const auto centre = cell.indicatorCentre();
    g.drawImageTransformed (indicator, juce::AffineTransform::scale (0.5f)
                                           .translated (-w / 4.0f, -h / 4.0f)
                                           .rotated (indicatorAngle (proportion))
                                           .translated (centre.x, centre.y));
}

void drawOpenList (juce::Graphics& g, const EditorImages& images, int tap, int hovered)
{
    const auto area = listAreas[(size_t) tap];
    const auto origin = listTextOrigins[(size_t) tap];
    resetOpacity (g);
    g.drawImage (images.openLists[(size_t) tap % 2], area.toFloat());
    g.drawImage (images.hoveredRow, hoveredRowArea (origin, hovered));

    g.setColour (textColour);
    g.setFont (listFont());
    const auto notes = noteChoiceNames();

    for (int row = 0; row < notes.size(); ++row)
        g.drawText (notes[row], listTextArea (origin, row, area.getWidth()), juce::Justification::left, true);
}

// Draws the editor; openTap is the tap whose note list is open, or -1.
void drawEditor (juce::Graphics& g, const EditorImages& images, int openTap)
{
    resetOpacity (g);
    g.drawImage (images.background, juce::Rectangle<float> (0.0f, 0.0f, (float) editorWidth, (float) editorHeight));

    if (openTap >= 0)
        drawOpenList (g, images, openTap, 7);

    for (int tap = 0; tap < 4; ++tap)
    {
        const auto sameColumnOpen = openTap >= 0 && openTap % 2 == tap % 2;

        if (! sameColumnOpen)
        {
            g.setColour (textColour);
            g.setFont (listFont());
            const auto box = dropdownBounds[(size_t) tap].toFloat();
            g.drawText (noteTexts[tap],
                        juce::Rectangle<float> (box.getX() - 1.0f, box.getY() - 4.0f, box.getWidth() + 1.0f,
                                                box.getHeight() + 4.0f),
                        juce::Justification::centred, true);

            const auto& face = images.toggles[(size_t) toggleModes[tap]];
            resetOpacity (g);
            g.drawImage (face, toggleBounds (tap).withSize (face.getWidth() / 2, face.getHeight() / 2).toFloat());
        }

        drawKnobs (g, images, tap);
    }

    const auto track = mixTrack();
    resetOpacity (g);
    g.drawImage (images.mixHandle,
                 handleArea (images.mixHandle, track.handleCentre (proportion), track.bounds.getPosition()));

    if (openTap < 0)
    {
        g.setColour (textColour);
        g.setFont (juce::Font (11.0f));
        g.drawText ("DLY 1 feedback 50%", juce::Rectangle<int> (106, 350, 200, 24), juce::Justification::centred, true);
    }
}

// Outlines of the mask's alpha levels: where the panel begins, where the
// partly opaque cuts begin and where the fully opaque shapes begin.
void drawMaskOutline (juce::Image& preview, const juce::Image& mask, juce::Point<int> offset)
{
    struct Level
    {
        int alpha;
        juce::Colour colour;
    };

    const Level levels[] = { { 1, juce::Colours::cyan },
                             { 100, juce::Colours::yellow },
                             { 250, juce::Colours::magenta } };
    const auto alphaAt = [&] (int x, int y) { return (int) mask.getPixelAt (x, y).getAlpha(); };

    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            for (const auto& level : levels)
                if (alphaAt (x, y) >= level.alpha
                    && (alphaAt (x - 1, y) < level.alpha || alphaAt (x + 1, y) < level.alpha
                        || alphaAt (x, y - 1) < level.alpha || alphaAt (x, y + 1) < level.alpha))
                    preview.setPixelAt (x + offset.x, y + offset.y, level.colour);
}

juce::File outputFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("VELLOTAP_TEST_OUTPUT", {});
    auto folder = path.isEmpty() ? juce::File::getCurrentWorkingDirectory() : juce::File (path);
    folder.createDirectory();
    return folder;
}

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = outputFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

float brightness (juce::Colour c)
{
    return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
}

class EditorPreview : public ::testing::Test
{
protected:
    // The text in the compiled-in faces the editor draws with, not in
    // whichever fonts this machine has.
    std::shared_ptr<EditorFonts> fonts = EditorFonts::retain();
    EditorImages images;

    juce::Image backgroundAtWindowSize() const
    {
        juce::Image window (juce::Image::ARGB, editorWidth, editorHeight, true);
        juce::Graphics g (window);
        g.drawImage (images.background, window.getBounds().toFloat());
        return window;
    }

    int maskAlphaAt (juce::Point<float> editorPoint) const
    {
        const auto p = editorPoint.roundToInt() - maskOrigin;
        return images.pillMask.getPixelAt (p.x, p.y).getAlpha();
    }
};

// Three views side by side: the editor as it opens, with the right-hand
// note list open, and with the mask's outlines over it.
TEST_F (EditorPreview, WritesTheEditorAsDrawnWithItsMaskOutlined)
{
    constexpr int gap = 8, step = editorWidth + gap;
    juce::Image preview (juce::Image::ARGB, editorWidth * 3 + gap * 2, editorHeight, true);

    {
        juce::Graphics g (preview);
        g.fillAll (juce::Colours::darkgrey);
        drawEditor (g, images, -1);
        g.setOrigin (step, 0);
        drawEditor (g, images, 1);
        g.setOrigin (step, 0);
        drawEditor (g, images, -1);
    }

    drawMaskOutline (preview, images.pillMask, maskOrigin + juce::Point<int> (step * 2, 0));
    writePng (preview, "editor-preview.png");

    juce::Image sharp (juce::Image::ARGB, editorWidth * 2, editorHeight * 2, true);

    {
        juce::Graphics g (sharp);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        drawEditor (g, images, -1);
    }

    writePng (sharp, "editor-preview-2x.png");
}

TEST_F (EditorPreview, TheTrackGeometryMatchesTheWorkedExample)
{
    // At mid-track the handle leaves its straight line by 0.7 x 24.38 + 3 px.
    const auto& cell = knobCells[0];
    const auto feedback = handlePosition (cell.feedbackTrack(), 0.5f);
    const auto tone = handlePosition (cell.toneTrack(), 0.5f);
    EXPECT_NEAR (feedback.x, 28.934f, 1.0e-3f);
    EXPECT_NEAR (feedback.y, 44.5f, 1.0e-4f);
    EXPECT_NEAR (tone.x - 83.0f, 20.066f, 1.0e-3f);
    EXPECT_EQ (handlePosition (cell.feedbackTrack(), 0.0005f), juce::Point<float> (49.0f, 79.0f));
    EXPECT_EQ (handlePosition (cell.toneTrack(), 0.9995f), juce::Point<float> (83.0f, 10.0f));

    const auto mix = mixTrack();
    EXPECT_EQ (mix.bounds, juce::Rectangle<int> (125, 342, 185, 30));
    EXPECT_FLOAT_EQ (mix.handleCentre (0.0f).x + 125.0f, 149.0f);
    EXPECT_FLOAT_EQ (mix.handleCentre (1.0f).x + 125.0f, 280.0f);
}

// The background, drawn into the window as the editor draws it, shows a dark
// groove under every point of every handle's travel, a dark button under each
// note box and a bright dome under each level indicator.
TEST_F (EditorPreview, TheBackgroundLiesUnderTheControls)
{
    const auto window = backgroundAtWindowSize();
    const auto panel = (brightness (window.getPixelAt (120, 115)) + brightness (window.getPixelAt (300, 115))) * 0.5f;
    const auto at = [&] (juce::Point<float> p)
    { return brightness (window.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y))); };

    for (int tap = 0; tap < 4; ++tap)
    {
        SCOPED_TRACE ("tap " + std::to_string (tap + 1));
        const auto& cell = knobCells[(size_t) tap];

        for (const auto p : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
        {
            SCOPED_TRACE ("proportion " + std::to_string (p));
            EXPECT_LT (at (cell.feedbackHandleCentre (p)), panel * 0.65f);
            EXPECT_LT (at (cell.toneHandleCentre (p)), panel * 0.65f);
        }

        // The dome's dark rim: on every side, the darkest point along a ray
        // from the indicator centre lies about one dome radius out (and short
        // of the grooves).
        for (int step = 0; step < 8; ++step)
        {
            const auto angle = (float) step * juce::MathConstants<float>::pi / 4.0f;
            const juce::Point<float> direction { std::cos (angle), std::sin (angle) };
            auto darkest = 0.0f, darkestRadius = 0.0f;

            for (auto r = 12.0f; r <= 28.0f; r += 0.5f)
            {
                const auto b = at (cell.indicatorCentre() + direction * r);

                if (darkestRadius == 0.0f || b < darkest)
                {
                    darkest = b;
                    darkestRadius = r;
                }
            }

            SCOPED_TRACE ("direction " + std::to_string (step * 45));
            EXPECT_NEAR (darkestRadius, 24.5f, 3.5f);
        }
        EXPECT_LT (at (dropdownBounds[(size_t) tap].toFloat().getCentre()), panel * 0.65f);
    }

    juce::Rectangle<int> logo;

    // The panel's lit edge is as bright as the logo: look inside it, clear of
    // the rounded corners.
    const auto inner = panelBounds().reduced (50.0f, 8.0f).toNearestInt();

    for (int y = inner.getY(); y < 120; ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
            if (brightness (window.getPixelAt (x, y)) > panel * 1.5f)
                logo = logo.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : logo.getUnion ({ x, y, 1, 1 });

    EXPECT_GT (logo.getWidth(), logoArea.getWidth() / 2);
    EXPECT_TRUE (logoArea.contains (logo)) << logo.toString();

    for (const auto p : { 0.0f, 0.5f, 1.0f })
        EXPECT_LT (at (mixTrack().handleCentre (p) + mixTrack().bounds.getPosition().toFloat()), panel * 0.65f);
}

// Only the panel cuts the glow away; the logo, the domes, the handles at rest,
// the toggles and the mix track are solid in the mask, the face nearly clear.
TEST_F (EditorPreview, TheMaskCoversThePanelAndItsControls)
{
    ASSERT_EQ (images.pillMask.getWidth(), 350);
    ASSERT_EQ (images.pillMask.getHeight(), 386);

    std::vector<juce::Point<float>> solid;
    const auto mixCentre = mixTrack().handleCentre (0.5f) + mixTrack().bounds.getPosition().toFloat();
    solid.push_back (mixCentre);

    for (int tap = 0; tap < 4; ++tap)
    {
        const auto& cell = knobCells[(size_t) tap];
        solid.push_back (cell.indicatorCentre());
        solid.push_back (cell.feedbackHandleCentre (0.5f));
        solid.push_back (cell.toneHandleCentre (0.5f));
        solid.push_back (toggleBounds (tap).toFloat().getCentre());
    }

    for (const auto& p : solid)
    {
        SCOPED_TRACE (p.toString().toStdString());
        EXPECT_EQ (maskAlphaAt (p), 255);
    }

    // The logo is the only solid shape at the top, and it lies in the logo area.
    juce::Rectangle<int> logo;

    for (int y = maskOrigin.y; y < 120; ++y)
        for (int x = maskOrigin.x; x < maskOrigin.x + images.pillMask.getWidth(); ++x)
            if (maskAlphaAt ({ (float) x, (float) y }) == 255)
                logo = logo.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : logo.getUnion ({ x, y, 1, 1 });

    EXPECT_GT (logo.getWidth(), logoArea.getWidth() / 2);
    EXPECT_TRUE (logoArea.contains (logo)) << logo.toString();

    const auto face = maskAlphaAt ({ 360.0f, 120.0f });
    EXPECT_GE (face, 10);
    EXPECT_LE (face, 25);

    const auto panel = panelBounds();
    EXPECT_EQ (maskAlphaAt (panel.getTopLeft()), 0);
    EXPECT_EQ (maskAlphaAt (panel.getBottomRight() - juce::Point<float> (1.0f, 1.0f)), 0);
    EXPECT_GT (maskAlphaAt ({ panel.getCentreX(), panel.getY() + 1.0f }), 100);
}
} // namespace
