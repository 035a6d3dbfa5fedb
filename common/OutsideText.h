#pragma once

#include <cstddef>
#include <string_view>

// Checks on text that comes from outside the plug-in (a host's saved state, the
// announcement server's reply, the settings file that keeps the device
// identifier), made before the framework's readers see it.
//
// Those readers recurse once per level of nesting, on whatever thread calls
// them, and trust their input: a text nested a few hundred thousand levels deep
// exhausts the stack and takes the host down. Each reader here gets the depth
// its format can use, with a wide margin, and what else it needs to stay
// within bounds.
namespace OutsideText
{
// Counts how deeply a text's structure nests, the way a reader descends into
// it. A surplus closing bracket at the top level lowers nothing: the reader
// stops or fails there, so what follows cannot be shallower than it looks.
class NestingCounter
{
public:
    explicit NestingCounter (int maximumDepth) : maximum (maximumDepth) {}

    // One level down; false once the text is deeper than the maximum.
    bool open();
    void close();

    int getDepth() const { return depth; }
    int getDeepest() const { return deepest; }

private:
    int maximum, depth = 0, deepest = 0;
};

// Strict UTF-8: no stray continuation bytes, no truncated, overlong or
// surrogate sequences, nothing above U+10FFFF.
bool isValidUtf8 (std::string_view text);

// How deeply the elements of an XML text nest: a start tag goes one level
// down, an end tag or "/>" one up; the "<?" and "<!" that open declarations and
// comments, and quoted attribute values, do not count. Tags written inside a
// comment do, which errs deep and only refuses sooner.
int xmlNestingDepth (std::string_view text);

// True for UTF-8 XML text that nests at most maximumDepth elements deep,
// declares no document type and closes each hexadecimal character reference
// with ";". The framework's reader takes entity definitions from a document
// type and expands them without bound (and, reading a file, reads any file
// the declaration names), and reads past the end of a text that ends inside
// such a reference. Nothing the plug-in writes has either.
bool isPlainXml (std::string_view text, int maximumDepth);

struct JsonLimits
{
    int maximumDepth = 0; // of arrays and objects together
    int maximumMembers = 0; // in any one object
};

// True for UTF-8 text, without zero bytes, that the framework's JSON reader
// can take without running out of stack, time or range:
// - arrays and objects nest at most maximumDepth deep (counted outside
//   strings; the reader takes single-quoted strings too);
// - no object has more than maximumMembers members: the reader looks each
//   new one up among those before it, so one object of a few hundred thousand
//   members holds it for a minute;
// - every number has a digit right after its minus sign, at most 18 digits
//   before its fraction and at most 9 in its exponent: the reader sums them
//   into 64-bit and 32-bit integers without checking for overflow, and after
//   a bare minus it reads on past the end of the text.
// Text that fails here is no JSON the announcement format could use.
bool isPlainJson (std::string_view text, const JsonLimits& limits);
} // namespace OutsideText
