#pragma once

#include "BuildSettings.h"

#include <juce_core/juce_core.h>

// The names the LV2 bundle goes by. The plug-in's URI, its window's and the key
// of its saved state are the ones earlier builds used: hosts store all three in
// their sessions.
namespace Lv2Uris
{
inline juce::String plugin()
{
    return BuildSettings::lv2Uri;
}

inline juce::String ui()
{
    return plugin() + ":UI";
}

// The saved state: the processor's state block in the framework's base-64 text,
// an atom:String under this key.
inline juce::String stateKey()
{
    return plugin() + ":StateString";
}
} // namespace Lv2Uris
