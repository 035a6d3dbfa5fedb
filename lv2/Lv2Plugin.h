#pragma once

#include "lv2/Lv2MessageLoop.h"
#include "lv2/Lv2ParameterPorts.h"
#include "lv2/Lv2PlayHead.h"
#include "lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <memory>

class VELLOTAPAudioProcessor;

// One instance of the LV2 plug-in: the processor behind the host's ports.
//
// Threads: run() on the host's audio thread; the rest on the host's other
// threads, as the LV2 rules allow. run() neither allocates nor locks.
class Lv2Plugin
{
public:
    // Null when the host lacks what the plug-in needs (urid:map).
    static std::unique_ptr<Lv2Plugin> create (double sampleRate, const LV2_Feature* const* features);

    ~Lv2Plugin();

    void connectPort (std::uint32_t index, void* data) noexcept;
    void run (std::uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    juce::AudioProcessor& getProcessor() noexcept;
    Lv2ParameterPorts& getParameterPorts() noexcept { return *parameterPorts; }

    // Used when a host gives no bufsz:maxBlockLength: blocks of any length are
    // processed whole, the processor works through longer ones in pieces.
    static constexpr int fallbackBlockLength = 4096;

private:
    Lv2Plugin (double sampleRate, int maximumBlockLength, const LV2_URID_Map& map);

    const juce::ScopedJuceInitialiser_GUI framework;
    const Lv2MessageLoop::ThreadShare messageLoop;
    std::unique_ptr<VELLOTAPAudioProcessor> processor;
    std::unique_ptr<Lv2ParameterPorts> parameterPorts;
    Lv2PlayHead playHead;
    juce::MidiBuffer midi;

    const LV2_URID stateKey, atomString, atomSequence;

    const float* audioIn[2] {};
    float* audioOut[2] {};
    const LV2_Atom_Sequence* control = nullptr;
    const float* enabled = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
