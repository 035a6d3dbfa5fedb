#include "common/OutsideText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OutsideText
{
bool NestingCounter::open()
{
    deepest = std::max (deepest, ++depth);
    return depth <= maximum;
}

void NestingCounter::close()
{
    depth = std::max (0, depth - 1);
}

bool isValidUtf8 (std::string_view text)
{
    const auto byte = [text] (size_t index) { return (uint32_t) (unsigned char) text[index]; };

    for (size_t i = 0; i < text.size();)
    {
        const auto lead = byte (i);

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const size_t extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                             : lead >= 0xe0 && lead <= 0xef ? 2
                             : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                            : 0;

        if (extra == 0 || i + extra >= text.size())
            return false;

        uint32_t code = lead & (0x3fu >> extra);

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((byte (i + k) & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (byte (i + k) & 0x3fu);
        }

        constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (code < smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

int xmlNestingDepth (std::string_view text)
{
    NestingCounter nesting (0);

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '<' || i + 1 >= text.size())
            continue;

        const auto next = text[i + 1];

        if (next == '?' || next == '!')
            continue;

        if (next == '/')
        {
            nesting.close();
            continue;
        }

        nesting.open();

        // Walk to the end of the start tag, skipping quoted values, to see
        // whether it closes itself.
        char quote = 0;
        size_t k = i + 1;

        for (; k < text.size(); ++k)
        {
            const auto c = text[k];

            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        if (k < text.size() && text[k - 1] == '/')
            nesting.close();

        i = k;
    }

    return nesting.getDeepest();
}

namespace
{
bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The framework's reader steps over the character after a hexadecimal
// character reference's digits, taking it for the ";": at the end of the text
// that is the terminating zero, and it reads on past the end.
bool hexReferencesAreClosed (std::string_view text)
{
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        auto end = at + 2;

        if (end >= text.size() || (text[end] != 'x' && text[end] != 'X'))
            continue;

        while (++end < text.size() && isHexDigit (text[end]))
        {
        }

        if (end >= text.size() || text[end] != ';')
            return false;
    }

    return true;
}
} // namespace

bool isPlainXml (std::string_view text, int maximumDepth)
{
    return isValidUtf8 (text) && text.find ("<!DOCTYPE") == std::string_view::npos && hexReferencesAreClosed (text)
           && xmlNestingDepth (text) <= maximumDepth;
}

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Characters that can stand right before a digit inside one number or word;
// anywhere else a digit or a minus sign starts a number.
bool continuesToken (char c)
{
    return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '-'
           || c == '_';
}

// The number that starts at `start`, as the reader takes it; `end` is left
// just past it. False when the reader would overflow or overrun on it.
bool readsAsNumber (std::string_view text, size_t start, size_t& end)
{
    constexpr size_t maximumIntegerDigits = 18, maximumExponentDigits = 9;

    const auto countDigits = [&text] (size_t& at)
    {
        const auto first = at;

        while (at < text.size() && isDigit (text[at]))
            ++at;

        return at - first;
    };

    end = start;

    if (text[end] == '-')
        ++end;

    const auto integerDigits = countDigits (end);

    if (integerDigits == 0 || integerDigits > maximumIntegerDigits)
        return false;

    if (end < text.size() && text[end] == '.')
        countDigits (++end);

    if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
    {
        if (++end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;

        if (countDigits (end) > maximumExponentDigits)
            return false;
    }

    return true;
}
} // namespace

bool isPlainJson (std::string_view text, const JsonLimits& limits)
{
    if (! isValidUtf8 (text))
        return false;

    NestingCounter nesting (limits.maximumDepth);

    // Members counted so far in each open level; -1 for an array.
    std::vector<int> members ((size_t) std::max (0, limits.maximumDepth) + 1, -1);
    char quote = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        // The reader ends a string or a number at a zero byte, and after a
        // minus sign reads on past it.
        if (c == 0)
            return false;

        if (quote != 0)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == quote)
                quote = 0;

            continue;
        }

        switch (c)
        {
            case '"':
            case '\'':
                quote = c;
                break;

            case '{':
            case '[':
                if (! nesting.open())
                    return false;

                members[(size_t) nesting.getDepth()] = c == '{' ? 0 : -1;
                break;

            case '}':
            case ']':
                nesting.close();
                break;

            case ':':
            {
                auto& count = members[(size_t) nesting.getDepth()];

                if (nesting.getDepth() > 0 && count >= 0 && ++count > limits.maximumMembers)
                    return false;

                break;
            }

            default:
                if ((isDigit (c) || c == '-') && (i == 0 || ! continuesToken (text[i - 1])))
                {
                    size_t end = i;

                    if (! readsAsNumber (text, i, end))
                        return false;

                    i = end - 1;
                }

                break;
        }
    }

    return true;
}
} // namespace OutsideText
