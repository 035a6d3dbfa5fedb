#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Runs a program in a private mount namespace in which some system files are
// replaced by files of the caller's own (a trust bundle, /etc/hosts,
// /etc/resolv.conf), so a test can make the machine look different to the code
// under test without changing anything outside. Needs root.

struct BindMount
{
    juce::File replacement;
    juce::String systemFile;
};

// False, with the reason in `why`, where mount namespaces cannot be made.
bool privateMountNamespacesPermitted (juce::String& why);

// Runs `command` with every mount in place; true when it exits with 0. Its
// standard output and error end up in `output`.
bool runInPrivateMountNamespace (const std::vector<BindMount>& mounts, const juce::StringArray& command,
                                 juce::String& output);

// Runs `command` as it is; true when it exits with 0.
bool runProgram (const juce::StringArray& command, juce::String& output);
