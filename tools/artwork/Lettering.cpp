/*
 * Turns text into filled outlines without a font: letters are described as centre lines in a box
 * one unit high, laid out from left to right, scaled and then stroked with a round pen. textPath
 * and textWidth both go through centreLines, so the measured width agrees with what is drawn, and
 * centredText combines the two. Layout happens in units, where the stroke has no thickness; its
 * weight is accounted for when converting to the final size. Only the characters listed in
 * addGlyph have a shape.
 */
#include "tools/artwork/Lettering.h"

namespace Lettering
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Builds one glyph's centre lines in a box one unit high (y down, 0 at the top
// of the capitals); angles of arcs are the framework's: 0 at the top, clockwise.
struct Pen
{
    // Refers to the caller's path, so a Pen must not outlive it.
    juce::Path& path;
    // The glyph's left edge in the line of text, added to all x values so that the shapes below
    // can start at 0.
    float x0;

    void move (float x, float y) { path.startNewSubPath (x0 + x, y); }
    void line (float x, float y) { path.lineTo (x0 + x, y); }
    // Without newStroke the arc is joined to the pen's current point; with it the arc starts a
    // separate stroke, as a glyph that begins with a curve needs.
    void arc (float cx, float cy, float rx, float ry, float from, float to, bool newStroke = false)
    {
        path.addCentredArc (x0 + cx, cy, rx, ry, 0.0f, from, to, newStroke);
    }
};

constexpr float spaceWidth = 0.45f;
// Negative, so it cannot be confused with a real width; even 0 is one, for the letter I.
constexpr float unknown = -1.0f;

// Returns the glyph's width in units, or unknown.
float addGlyph (juce::Path& path, juce::juce_wchar c, float x0, const Style& style)
{
    Pen pen { path, x0 };

    switch (c)
    {
        case 'A':
            pen.move (0.0f, 1.0f);
            pen.line (0.4f, 0.0f);
            pen.line (0.8f, 1.0f);
            if (! style.openA)
            {
                pen.move (0.17f, 0.66f);
                pen.line (0.63f, 0.66f);
            }
            return 0.8f;
        case 'D':
            pen.move (0.0f, 0.0f);
            pen.line (0.3f, 0.0f);
            // Half a turn clockwise from the top to the bottom, bulging to the right: 0.3 + 0.42 =
            // 0.72, the glyph's width.
            pen.arc (0.3f, 0.5f, 0.42f, 0.5f, 0.0f, pi);
            pen.line (0.0f, 1.0f);
            pen.line (0.0f, 0.0f);
            return 0.72f;
        case 'E':
            pen.move (0.6f, 0.0f);
            pen.line (0.0f, 0.0f);
            pen.line (0.0f, 1.0f);
            pen.line (0.6f, 1.0f);
            pen.move (0.0f, 0.5f);
            pen.line (0.5f, 0.5f);
            return 0.6f;
        case 'F':
            pen.move (0.58f, 0.0f);
            pen.line (0.0f, 0.0f);
            pen.line (0.0f, 1.0f);
            pen.move (0.0f, 0.5f);
            pen.line (0.48f, 0.5f);
            return 0.58f;
        case 'I':
            pen.move (0.0f, 0.0f);
            pen.line (0.0f, 1.0f);
            // A single upright has no width between centre lines; its visible width comes entirely
            // from the stroke.
            return 0.0f;
        case 'L':
            pen.move (0.0f, 0.0f);
            pen.line (0.0f, 1.0f);
            pen.line (0.55f, 1.0f);
            return 0.55f;
        case 'M':
            pen.move (0.0f, 1.0f);
            pen.line (0.0f, 0.0f);
            pen.line (0.46f, 0.66f);
            pen.line (0.92f, 0.0f);
            pen.line (0.92f, 1.0f);
            return 0.92f;
        case 'N':
            pen.move (0.0f, 1.0f);
            pen.line (0.0f, 0.0f);
            pen.line (0.76f, 1.0f);
            pen.line (0.76f, 0.0f);
            return 0.76f;
        case 'O':
            path.addEllipse (x0, 0.0f, 1.0f, 1.0f);
            return 1.0f;
        case 'P':
        case 'R':
            pen.move (0.0f, 1.0f);
            pen.line (0.0f, 0.0f);
            pen.line (0.36f, 0.0f);
            // The bowl ends at (0.36, 0.54), from where the line closes it at the stem. It reaches
            // 0.36 + 0.28 = 0.64, the width of P; the leg of R goes slightly further.
            pen.arc (0.36f, 0.27f, 0.28f, 0.27f, 0.0f, pi);
            pen.line (0.0f, 0.54f);
            if (c == 'R')
            {
                pen.move (0.34f, 0.54f);
                pen.line (0.66f, 1.0f);
                return 0.66f;
            }
            return 0.64f;
        case 'T':
            pen.move (0.0f, 0.0f);
            pen.line (0.72f, 0.0f);
            pen.move (0.36f, 0.0f);
            pen.line (0.36f, 1.0f);
            return 0.72f;
        case 'U':
            pen.move (0.0f, 0.0f);
            pen.line (0.0f, 0.63f);
            // The angle decreases, so the arc runs from the left through the bottom to the right.
            // Its lowest point is 0.63 + 0.37 = 1, on the baseline.
            pen.arc (0.37f, 0.63f, 0.37f, 0.37f, 1.5f * pi, 0.5f * pi);
            pen.line (0.74f, 0.0f);
            return 0.74f;
        case 'V':
            pen.move (0.0f, 0.0f);
            pen.line (0.4f, 1.0f);
            pen.line (0.8f, 0.0f);
            return 0.8f;
        case 'W':
            pen.move (0.0f, 0.0f);
            pen.line (0.27f, 1.0f);
            pen.line (0.56f, 0.28f);
            pen.line (0.85f, 1.0f);
            pen.line (1.12f, 0.0f);
            return 1.12f;
        case 'Y':
            pen.move (0.0f, 0.0f);
            pen.line (0.38f, 0.52f);
            pen.line (0.76f, 0.0f);
            pen.move (0.38f, 0.52f);
            pen.line (0.38f, 1.0f);
            return 0.76f;
        case '1':
            pen.move (0.02f, 0.2f);
            pen.line (0.3f, 0.0f);
            pen.line (0.3f, 1.0f);
            return 0.4f;
        case '2':
            // Starts just before the leftmost point of the curve's upper half and turns clockwise
            // past the right side; the next line continues from there to the lower left.
            pen.arc (0.32f, 0.3f, 0.31f, 0.3f, -1.35f, 2.2f, true);
            pen.line (0.0f, 1.0f);
            pen.line (0.64f, 1.0f);
            return 0.64f;
        case '3':
            // Two separate arcs that overlap at the waist: the upper one reaches down to 0.52 and
            // the lower one starts at 0.48.
            pen.arc (0.3f, 0.26f, 0.28f, 0.26f, -1.4f, pi + 0.2f, true);
            pen.arc (0.3f, 0.74f, 0.32f, 0.26f, -0.2f, pi + 1.4f, true);
            return 0.62f;
        case '4':
            pen.move (0.5f, 1.0f);
            pen.line (0.5f, 0.0f);
            pen.line (0.0f, 0.7f);
            pen.line (0.68f, 0.7f);
            return 0.68f;
        case '-':
            pen.move (0.0f, 0.56f);
            pen.line (0.42f, 0.56f);
            return 0.42f;
        case ' ':
            return spaceWidth;
        default:
            return unknown;
    }
}

// The centre lines are drawn inside the stroke, so that the finished capitals
// are exactly capHeight tall.
float unitScale (const Style& style)
{
    // The stroke adds half its weight above and below the centre lines. For letters 15 tall with
    // weight 2.85 a unit is 12.15, and 12.15 + 2.85 = 15. The lower limit keeps the scale positive
    // when the weight is as large as the height, and centreLines divides by it.
    return juce::jmax (0.01f, style.capHeight - style.weight);
}

juce::Path centreLines (const juce::String& text, const Style& style, float& unitWidth)
{
    juce::Path lines;
    // Tracking is a proportion of the letter height, converted into units here so that scaling
    // restores it: 0.35 at height 15 is 5.25 pixels, or 0.432 units of 12.15.
    const auto spacing = style.tracking * style.capHeight / unitScale (style);
    auto x = 0.0f;

    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        if (x > 0.0f)
            x += spacing;

        const auto width = addGlyph (lines, *t, x, style);
        // A character without a shape leaves a gap as wide as a space, so the rest of the text is
        // still drawn.
        x += width == unknown ? spaceWidth : width;
    }

    unitWidth = x;
    return lines;
}
} // namespace

// The outline's origin is the top left corner of the text, with the tops of the capitals at y = 0.
juce::Path textPath (const juce::String& text, const Style& style)
{
    auto unitWidth = 0.0f;
    auto lines = centreLines (text, style, unitWidth);
    const auto scale = unitScale (style);
    // Scaling comes first, then the move by half the weight in final pixels, so the stroke's left
    // and upper sides land on 0 instead of below it.
    lines.applyTransform (juce::AffineTransform::scale (scale).translated (style.weight * 0.5f, style.weight * 0.5f));

    juce::Path outline;
    juce::PathStrokeType (style.weight, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, lines);
    return outline;
}

// Runs the real glyph code into a path that is thrown away, so the answer cannot drift from what
// addGlyph supports. The style plays no part in whether a character is known, and empty text
// counts as drawable.
bool canDraw (const juce::String& text)
{
    juce::Path scratch;

    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
        if (addGlyph (scratch, *t, 0.0f, {}) == unknown)
            return false;

    return true;
}

float textWidth (const juce::String& text, const Style& style)
{
    auto unitWidth = 0.0f;
    centreLines (text, style, unitWidth);
    return unitWidth * unitScale (style) + style.weight;
}

juce::Path centredText (const juce::String& text, const Style& style, juce::Point<float> centre)
{
    auto path = textPath (text, style);
    // Centres on the measured width and the letter height rather than on the outline's bounds, so
    // spaces at the ends count and labels with different letters share a baseline.
    path.applyTransform (juce::AffineTransform::translation (centre.x - textWidth (text, style) * 0.5f,
                                                             centre.y - style.capHeight * 0.5f));
    return path;
}
} // namespace Lettering
