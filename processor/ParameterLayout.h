#pragma once

#include <juce_core/juce_core.h>

// The value texts the host shows for the continuous parameters. They take the
// value in the parameter's own units and ignore the maximum length: a host that
// truncates does so itself.
juce::String formatPercent (float value, int maximumLength);
juce::String formatTone (float value, int maximumLength);
juce::String formatBpm (float value, int maximumLength);

// The choice names of the note and mode parameters, in index order. The host and
// the editor both show these texts.
juce::StringArray noteChoiceNames();
juce::StringArray modeChoiceNames();
