#include "processor/SavedStateCheck.h"

#include <algorithm>
#include <cmath>

namespace SavedStateCheck
{
Bytes storedText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const juce::uint8*> (data) + 8;
    const auto length = std::min (sizeInBytes - 8, storedLength);
    const auto* end = std::find (text, text + length, (juce::uint8) 0);
    return { text, (size_t) (end - text) };
}

bool isValidUtf8 (Bytes text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const size_t extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                             : lead >= 0xe0 && lead <= 0xef ? 2
                             : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                            : 0;

        // The whole sequence must lie inside the text: the reader would take
        // its missing bytes from whatever follows.
        if (extra == 0 || i + extra >= text.size())
            return false;

        juce::uint32 code = lead & (0x3fu >> extra);

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (text[i + k] & 0x3fu);
        }

        constexpr juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (code < smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

int nestingDepth (Bytes text)
{
    int depth = 0, deepest = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '<' || i + 1 >= text.size())
            continue;

        const auto next = text[i + 1];

        if (next == '?' || next == '!')
            continue;

        // Surplus end tags bank no credit: the reader stops at the root's end,
        // so what follows cannot be shallower than it looks.
        if (next == '/')
        {
            depth = std::max (0, depth - 1);
            continue;
        }

        deepest = std::max (deepest, ++depth);

        // Walk to the end of the start tag, skipping quoted values, to see
        // whether it closes itself.
        char quote = 0;
        size_t k = i + 1;

        for (; k < text.size(); ++k)
        {
            const auto c = (char) text[k];

            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        if (k < text.size() && text[k - 1] == '/')
            --depth;

        i = k;
    }

    return deepest;
}

bool isPlausible (const void* data, int sizeInBytes)
{
    const auto text = storedText (data, sizeInBytes);

    return ! text.empty() && text.size() <= maximumTextBytes && isValidUtf8 (text)
           && nestingDepth (text) <= maximumDepth;
}

bool isFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return false;

    return std::isfinite (trimmed.getDoubleValue());
}
} // namespace SavedStateCheck
