#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// The device identifier sent with every announcement request: the djb2 hash of
// the computer name, logon name, operating-system name and first network adapter
// address, computed once and then kept in a settings file of the plug-in's own.
// Every instance in the process shares it.
namespace DeviceIdentity
{
// The stored identifier, or a newly computed one that is stored and saved
// first. Safe from any thread; computes and stores at most once.
juce::String getDeviceFingerprint();

// The same, computing with `compute` when the store holds nothing.
juce::String getDeviceFingerprint (const std::function<juce::String()>& compute);

// Computes the identifier from this machine's properties; stores nothing.
juce::String computeDeviceFingerprint();

// Where the identifier is kept: in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), unless setStoreFile chose another file.
juce::File getStoreFile();

// For tests and tools: keep the identifier in `file` from now on (an empty
// File returns to the default place).
void setStoreFile (const juce::File& file);
} // namespace DeviceIdentity

// The 64-bit djb2 hash over the text's UTF-8 bytes, each read as a signed byte.
uint64_t djb2Hash (const juce::String& text);
