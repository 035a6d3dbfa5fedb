#pragma once

#include <juce_core/juce_core.h>

// The value texts the host shows for the continuous parameters. They take the
// value in the parameter's own units and ignore the maximum length: a host that
// truncates does so itself.
juce::String formatPercent (float value, int maximumLength);
juce::String formatTone (float value, int maximumLength);
juce::String formatBpm (float value, int maximumLength);

// The choice names of the note parameters in index order: "off", then the
// rows of VELLOTAPAudioProcessor::noteLengths. The host and the editor's note
// lists show these texts.
juce::StringArray noteChoiceNames();

// The choice names of the mode parameters in index order, which the host shows
// and the editor's hidden mode boxes hold; the editor's read-out has words of
// its own for the modes.
juce::StringArray modeChoiceNames();
