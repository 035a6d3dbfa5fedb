#include "editor/ImageResources.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct ImageCase
{
    const char* name;
    int width, height;
};

// Every image the editor draws, with the size its layout is built on.
const ImageCase editorImages[] = {
    { "VELLO_main_background_fixed_Glow_png", 1239, 1326 },
    { "knob_indicator_line_1_png", 95, 96 },
    { "knob_indicator_line_2_png", 95, 96 },
    { "knob_indicator_line_3_png", 95, 96 },
    { "knob_indicator_line_4_png", 95, 96 },
    { "feedback_handle_1_0_position_png", 47, 42 },
    { "feedback_handle_2_0_position_png", 47, 42 },
    { "feedback_handle_3_0_position_png", 47, 42 },
    { "feedback_handle_4_0_position_png", 47, 42 },
    { "tone_handle_1_0_position_png", 47, 42 },
    { "tone_handle_2_0_position_png", 47, 42 },
    { "tone_handle_3_0_position_png", 47, 42 },
    { "tone_handle_4_0_position_png", 47, 42 },
    { "dropdown_open_1_png", 86, 508 },
    { "dropdown_open_2_png", 86, 508 },
    { "dropdown_note_hovered_fixed_png", 78, 36 },
    { "bottom_slider_handle_png", 71, 36 },
    { "toggle_standard_2_png", 75, 21 },
    { "toggle_alternating_2_png", 75, 21 },
    { "toggle_offset_2_png", 75, 21 },
    { "VELLO_Main_pill_mask_png", 350, 386 },
};

juce::uint32 bigEndian32 (const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    return (juce::uint32) b[0] << 24 | (juce::uint32) b[1] << 16 | (juce::uint32) b[2] << 8 | (juce::uint32) b[3];
}

TEST (ImageResources, NamesThatAreNoResourceFindNothing)
{
    struct Case
    {
        const char* name;
        const char* why;
    };

    const Case cases[] = {
        { nullptr, "null" },
        { "", "empty" },
        { "vello_main_background_fixed_glow_png", "all lower case" },
        { "VELLO_Main_background_fixed_Glow_png", "the mask's capital M on the background" },
        { "VELLO_main_pill_mask_png", "the background's small m on the mask" },
        { "bottom_slider_handle.png", "the file name rather than the resource name" },
        { "bottom_slider_handle", "no suffix" },
        { "bottom_slider_handle_png ", "a trailing space" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_TRUE (loadImage (c.name).isNull());
    }
}

// The lookup switches on h = h * 31 + c over the name's bytes as signed chars
// and never compares the name afterwards: a name with a resource's hash finds
// that resource. Exchanging one unit of a character for 31 units of the next
// keeps the hash; the second name pushes a byte above 0x7f, which only keeps
// the hash when that byte counts as negative.
TEST (ImageResources, LookupGoesByTheNameHashAlone)
{
    struct Case
    {
        const char* name;
        const char* resource;
    };

    const Case cases[] = {
        { "bottom_slider_handle_png", "bottom_slider_handle_png" },
        { "bottom_slider_handle_poH", "bottom_slider_handle_png" },
        { "bottom_slider_handle_pr\xeb", "bottom_slider_handle_png" },
        { "knob_indicator_line_3_png", "knob_indicator_line_3_png" },
        { "knob_indicator_line_4@png", "knob_indicator_line_3_png" },
    };

    int expectedSize = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("bottom_slider_handle_png", expectedSize),
               BinaryData::bottom_slider_handle_png);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int size = 0, resourceSize = 0;
        const auto* resource = BinaryData::getNamedResource (c.resource, resourceSize);
        ASSERT_NE (resource, nullptr);
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), resource);
        EXPECT_EQ (size, resourceSize);
    }
}

TEST (ImageResources, EveryImageIsAnEightBitRgbaPngOfItsLayoutSize)
{
    EXPECT_EQ (BinaryData::namedResourceListSize, (int) std::size (editorImages));

    for (const auto& c : editorImages)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 33);

        // Signature, then the IHDR chunk: width, height, bit depth, colour
        // type (6 = RGBA), compression, filter, interlace.
        EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ (std::memcmp (data + 12, "IHDR", 4), 0);
        EXPECT_EQ (bigEndian32 (data + 16), (juce::uint32) c.width);
        EXPECT_EQ (bigEndian32 (data + 20), (juce::uint32) c.height);
        EXPECT_EQ (data[24], 8);
        EXPECT_EQ (data[25], 6);
        EXPECT_EQ (data[28], 0);

        const auto image = loadImage (c.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (ImageResources, RepeatedLoadsShareOneDecodedImage)
{
    const auto first = loadImage ("dropdown_note_hovered_fixed_png");
    const auto second = loadImage ("dropdown_note_hovered_fixed_png");

    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (first == second);
    EXPECT_FALSE (first == loadImage ("bottom_slider_handle_png"));
}

struct FakeResource
{
    static inline const char* data = nullptr;
    static inline int size = 0;

    static const char* lookup (const char*, int& sizeOut)
    {
        sizeOut = size;
        return data;
    }
};

// A PNG that breaks off part-way is not among the cases: with the system
// libpng the framework's PNG error handler returns instead of jumping out, and
// libpng then jumps through a stale buffer and takes the process down. Only
// data that no image format claims can be tried; the compiled-in PNGs are all
// decoded by the test above.
TEST (ImageResources, DataThatGivesNoPictureGivesANullImage)
{
    static const char notAnImage[] = "these bytes are no image in any format";

    struct Case
    {
        const char* data;
        int size;
        const char* why;
    };

    const Case cases[] = {
        { notAnImage, (int) sizeof (notAnImage), "bytes that no image format claims" },
        { BinaryData::toggle_offset_2_png, 0, "a resource of size 0" },
        { nullptr, 100, "no data with a size" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        FakeResource::data = c.data;
        FakeResource::size = c.size;
        EXPECT_TRUE (loadImage ("anything", &FakeResource::lookup).isNull());
    }
}
} // namespace
