/*
 * Screens a saved state before it is parsed: storedText finds the text inside the binary block,
 * isPlausible applies the limits to it, and isFiniteNumber judges single values.
 */
#include "processor/SavedStateCheck.h"

#include "common/OutsideText.h"

#include <algorithm>
#include <cmath>

namespace SavedStateCheck
{
std::string_view storedText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // In a block of 20 bytes whose header claims 100, only the 12 after the header are searched.
    const auto length = std::min (sizeInBytes - 8, storedLength);
    const auto* end = std::find (text, text + length, '\0');
    return { text, (size_t) (end - text) };
}

bool isPlausible (const void* data, int sizeInBytes)
{
    const auto text = storedText (data, sizeInBytes);

    // The size test comes first, so oversized text is never scanned.
    return ! text.empty() && text.size() <= maximumTextBytes && OutsideText::isPlainXml (text, maximumDepth);
}

bool isFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return false;

    return std::isfinite (trimmed.getDoubleValue());
}
} // namespace SavedStateCheck
