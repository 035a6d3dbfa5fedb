#pragma once

#include <juce_core/juce_core.h>

// The flags of a tool's command line, each given as "--name value".
class CommandLine
{
public:
    CommandLine (int argc, char** argv) : arguments (argv + 1, argc - 1) {}

    // The value after the flag, or the fallback when the flag or its value is missing.
    juce::String valueOf (const juce::String& flag, const juce::String& fallback = {}) const
    {
        const int index = arguments.indexOf (flag);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : fallback;
    }

private:
    juce::StringArray arguments;
};
