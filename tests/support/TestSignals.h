#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Signals and comparisons shared by the signal-path tests.

// A stereo buffer of silence with one sample at the start of each channel.
juce::AudioBuffer<float> impulse (int numSamples, float left = 1.0f, float right = 1.0f);

// Full-scale white noise in [-1, 1), a different stream on every channel; the
// same seed always gives the same samples.
juce::AudioBuffer<float> noise (int numSamples, int numChannels = 2, int seed = 7);

// Every sample of actual against expected from expectedStart on, bit for bit;
// reports the first difference only.
void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                      int expectedStart = 0);
