/*
 * Turns the transport events of one audio block into the position the processor asks for. The
 * constructor maps the needed URIs to numbers once, so that reading an event just compares
 * integers. For each block, beginBlock() must run first to clear the shared position; read() then
 * takes the block's events, and getPosition() answers from what they left. Since read() replaces
 * the position whole, the last matching event wins.
 */
#include "lv2/Lv2PlayHead.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

namespace
{
LV2_URID mapUri (const LV2_URID_Map& map, const char* uri)
{
    return map.map (map.handle, uri);
}
} // namespace

Lv2PlayHead::Urids::Urids (const LV2_URID_Map& map)
    : object (mapUri (map, LV2_ATOM__Object)), blank (mapUri (map, LV2_ATOM__Blank)),
      position (mapUri (map, LV2_TIME__Position)), frame (mapUri (map, LV2_TIME__frame)),
      speed (mapUri (map, LV2_TIME__speed)), bar (mapUri (map, LV2_TIME__bar)), beat (mapUri (map, LV2_TIME__beat)),
      beatUnit (mapUri (map, LV2_TIME__beatUnit)), beatsPerBar (mapUri (map, LV2_TIME__beatsPerBar)),
      beatsPerMinute (mapUri (map, LV2_TIME__beatsPerMinute)), boolean (mapUri (map, LV2_ATOM__Bool)),
      int32 (mapUri (map, LV2_ATOM__Int)), int64 (mapUri (map, LV2_ATOM__Long)),
      float32 (mapUri (map, LV2_ATOM__Float)), float64 (mapUri (map, LV2_ATOM__Double))
{
}

Lv2PlayHead::Lv2PlayHead (const LV2_URID_Map& map, double rate) : urids (map), sampleRate (rate)
{
}

void Lv2PlayHead::beginBlock() noexcept
{
    info = juce::nullopt;
}

// A number of any of the atom types hosts use for the transport's fields,
// converted to the type the field is kept in. The tempo goes through a float:
// earlier builds read it that way, and the echoes must land where they did.
template <typename Number>
juce::Optional<Number> Lv2PlayHead::numberIn (const LV2_Atom* atom) const noexcept
{
    if (atom == nullptr)
        return {};

    const auto* body = LV2_ATOM_BODY_CONST (atom);

    // A boolean atom has the same 32-bit body as an Int. The size is checked along with the type,
    // so a body is read only at its full width.
    if ((atom->type == urids.int32 || atom->type == urids.boolean) && atom->size == sizeof (int32_t))
        return (Number) * static_cast<const int32_t*> (body);

    if (atom->type == urids.int64 && atom->size == sizeof (int64_t))
        return (Number) * static_cast<const int64_t*> (body);

    if (atom->type == urids.float32 && atom->size == sizeof (float))
        return (Number) * static_cast<const float*> (body);

    if (atom->type == urids.float64 && atom->size == sizeof (double))
        return (Number) * static_cast<const double*> (body);

    return {};
}

void Lv2PlayHead::read (const LV2_Atom_Event& event) noexcept
{
    // Blank is the older type for objects, with the same layout as Object.
    if (event.body.type != urids.object && event.body.type != urids.blank)
        return;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);

    if (object->body.otype != urids.position)
        return;

    // lv2_atom_object_get writes just the pointers whose keys it finds; the others stay null,
    // which numberIn() turns into no value.
    const LV2_Atom *frame = nullptr, *speed = nullptr, *bar = nullptr, *beat = nullptr, *beatUnit = nullptr,
                   *beatsPerBar = nullptr, *beatsPerMinute = nullptr;

    lv2_atom_object_get (object, urids.frame, &frame, urids.speed, &speed, urids.bar, &bar, urids.beat, &beat,
                         urids.beatUnit, &beatUnit, urids.beatsPerBar, &beatsPerBar, urids.beatsPerMinute,
                         &beatsPerMinute, 0);

    PositionInfo position;

    const auto numerator = numberIn<float> (beatsPerBar);
    const auto denominator = numberIn<int32_t> (beatUnit);

    // A signature needs both halves: beatsPerBar 6 with beatUnit 8 gives 6/8, and either one alone
    // leaves it unset.
    if (numerator.hasValue() && denominator.hasValue())
        position.setTimeSignature (TimeSignature { (int) *numerator, (int) *denominator });

    if (const auto bpm = numberIn<float> (beatsPerMinute))
        position.setBpm ((double) *bpm);

    position.setPpqPosition (numberIn<double> (beat));
    // A missing speed counts as stopped, and a negative one, -1 for instance, as playing.
    position.setIsPlaying (numberIn<float> (speed).orFallback (0.0f) != 0.0f);
    position.setBarCount (numberIn<int64_t> (bar));

    // At a rate of 48000, frame 96000 gives 2.0 seconds.
    if (const auto samples = numberIn<int64_t> (frame))
    {
        position.setTimeInSamples (*samples);
        position.setTimeInSeconds ((double) *samples / sampleRate);
    }

    // Fields this event lacks are now unset, even if an earlier event of the block gave them.
    info = position;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Lv2PlayHead::getPosition() const
{
    return info;
}
