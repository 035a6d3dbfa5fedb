#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// What a saved state must be before setStateInformation hands it to the
// framework's reader, and what a stored parameter value must look like. The
// reader trusts its input: it recurses once per level of nesting and decodes
// UTF-8 sequences without looking where they end.
namespace SavedStateCheck
{
// A saved state holds 26 flat elements under one root: under 2 KB of text,
// two levels deep. The limits, each the largest accepted, leave a wide margin
// above that and stop a deeply nested block long before the reader's stack
// runs out.
constexpr size_t maximumTextBytes = 1 << 20;
constexpr int maximumDepth = 32;

// The text that getXmlFromBinary would parse: after the eight header bytes, as
// many as the header says or as there are, up to the first zero byte. Empty
// for a block the reader would turn away.
std::string_view storedText (const void* data, int sizeInBytes);

// True for a block whose text the reader may be given: not empty, at most
// maximumTextBytes, and plain XML (OutsideText::isPlainXml) nested at most
// maximumDepth deep.
bool isPlausible (const void* data, int sizeInBytes);

// A stored value as older versions and this one write it: a plain decimal
// number, as the framework prints a float, and finite.
bool isFiniteNumber (const juce::String& text);
} // namespace SavedStateCheck
