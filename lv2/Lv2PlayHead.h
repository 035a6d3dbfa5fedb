#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

// The host's transport as the processor sees it: what the last time:Position
// event of the current block said, or nothing when none came in this block (the
// processor then keeps the tempo it had). Filled on the audio thread before the
// block is processed; no allocation.
class Lv2PlayHead : public juce::AudioPlayHead
{
public:
    Lv2PlayHead (const LV2_URID_Map& map, double sampleRate);

    // Forgets the position of the previous block.
    void beginBlock() noexcept;

    // Takes the position from an event when it is a time:Position object; any
    // other event is ignored.
    void read (const LV2_Atom_Event& event) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    struct Urids
    {
        explicit Urids (const LV2_URID_Map& map);

        LV2_URID object, blank, position, frame, speed, bar, beat, beatUnit, beatsPerBar, beatsPerMinute;
        LV2_URID boolean, int32, int64, float32, float64;
    };

    template <typename Number>
    juce::Optional<Number> numberIn (const LV2_Atom* atom) const noexcept;

    const Urids urids;
    const double sampleRate;
    juce::Optional<PositionInfo> info;
};
