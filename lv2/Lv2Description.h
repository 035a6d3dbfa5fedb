#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The bundle's description (manifest.ttl, dsp.ttl, ui.ttl), written at build
// time from the processor's own parameters and the build settings, so that
// nothing a host reads is typed twice.
class Lv2Description
{
public:
    struct Files
    {
        juce::String manifest, dsp, ui;
    };

    // The three texts for a processor whose parameters are the plug-in's
    // ports, in their order, and a shared object of that name in the bundle.
    static Files describe (juce::AudioProcessor& processor, const juce::String& binaryName);

    // Writes the three files into the bundle folder.
    static juce::Result write (juce::AudioProcessor& processor, const juce::String& binaryName,
                               const juce::File& bundle);

    // A float as the shortest decimal text that reads back as the same float.
    static juce::String number (float value);

    // The default a host gives a parameter's port: the parameter's default in
    // its own units, as the parameter state starts from it.
    static float defaultOf (const juce::RangedAudioParameter& parameter);
};
