#pragma once

#include <juce_core/juce_core.h>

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

// A run of bytes inside a block the caller holds.
struct Bytes
{
    const juce::uint8* data = nullptr;
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    juce::uint8 operator[] (size_t index) const { return data[index]; }
};

// The text that getXmlFromBinary would parse: after the eight header bytes, as
// many as the header says or as there are, up to the first zero byte. Empty
// for a block the reader would turn away.
Bytes storedText (const void* data, int sizeInBytes);

// Strict UTF-8: no stray continuation bytes, no truncated, overlong or
// surrogate sequences, nothing above U+10FFFF.
bool isValidUtf8 (Bytes text);

// How deeply the elements of an XML text nest, counted the way the reader
// descends: a start tag goes one level down, an end tag or "/>" one up. The
// "<?" and "<!" that open declarations and comments, and quoted attribute
// values, do not count; tags written inside a comment do, which errs deep.
int nestingDepth (Bytes text);

// True for a block whose text the reader may be given: not empty, at most
// maximumTextBytes, valid UTF-8 and nested at most maximumDepth deep.
bool isPlausible (const void* data, int sizeInBytes);

// A stored value as older versions and this one write it: a plain decimal
// number, as the framework prints a float, and finite.
bool isFiniteNumber (const juce::String& text);
} // namespace SavedStateCheck
