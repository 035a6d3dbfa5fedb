/*
 * Drives an Lv2Plugin in tests without a real host. The constructor prepares the features, then
 * instantiate() passes them on and connects the ports to members of this object, so tests set
 * inputs and read outputs through controls, audio and enabled. clearSequence() and sendTempo()
 * rewrite the one event buffer in place, while store() and retrieve() are state callbacks working
 * on the map in state. Features and ports point into the host, so it must not be moved or copied
 * and must outlive the plug-in.
 */
#pragma once

#include "lv2/Lv2Description.h"
#include "lv2/Lv2Plugin.h"
#include "lv2/Lv2Ports.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <array>
#include <map>
#include <string>
#include <vector>

// What an LV2 host hands a plug-in: a URID map, options with the largest
// block, every port connected to a buffer of its own, and a state store.
class Lv2TestHost
{
public:
    static constexpr int maximumBlock = 512;

    Lv2TestHost()
    {
        mapFeatureData = { this, [] (LV2_URID_Map_Handle handle, const char* uri)
                           { return static_cast<Lv2TestHost*> (handle)->map (uri); } };
        options[0] = {
            LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int),
            &maximumBlockValue
        };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        // The forge looks up its atom types through map(), so mapFeatureData has to be filled in
        // first.
        lv2_atom_forge_init (&forge, &mapFeatureData);
    }

    LV2_URID map (const char* uri)
    {
        // size() is read before the insertion, so the first URI gets 1 and the next new one 2; LV2
        // keeps 0 for "no URID". A URI seen before keeps its id, as emplace() leaves an existing
        // entry alone.
        const auto [it, added] = urids.emplace (uri, (LV2_URID) urids.size() + 1);
        return it->second;
    }

    std::unique_ptr<Lv2Plugin> instantiate (double sampleRate = 48000.0)
    {
        auto plugin = Lv2Plugin::create (sampleRate, features.data());

        if (plugin == nullptr)
            return plugin;

        for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
        {
            // Port i must be parameter i; the cast throws if that parameter is not a ranged one.
            auto& p = dynamic_cast<juce::RangedAudioParameter&> (*plugin->getProcessor().getParameters()[(int) i]);
            controls[i] = Lv2Description::defaultOf (p);
            plugin->connectPort (i, &controls[i]);
        }

        // Sized before data() is taken below: 8 * 512 gives 4096 frames per channel. A second call
        // refills the same storage, so plug-ins from one host share their buffers.
        for (auto& channel : audio)
            channel.assign (8 * maximumBlock, 0.0f);

        plugin->connectPort (Lv2Ports::audioInLeft, audio[0].data());
        plugin->connectPort (Lv2Ports::audioInRight, audio[1].data());
        plugin->connectPort (Lv2Ports::audioOutLeft, audio[2].data());
        plugin->connectPort (Lv2Ports::audioOutRight, audio[3].data());
        plugin->connectPort (Lv2Ports::control, sequence.data());
        plugin->connectPort (Lv2Ports::enabled, &enabled);
        clearSequence();
        return plugin;
    }

    // An empty event sequence, as a host passes when nothing happened.
    void clearSequence()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence.data()), sizeof (sequence));
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // A sequence holding one time:Position with a tempo, as a float atom or a
    // double one.
    void sendTempo (double bpm, bool asDouble)
    {
        // Writing restarts at the front, replacing the previous sequence; the event then stays
        // until clearSequence() or another tempo.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence.data()), sizeof (sequence));
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));

        // The float form rounds: 133.7 arrives as about 133.699997, while 120 stays exact.
        if (asDouble)
            lv2_atom_forge_double (&forge, bpm);
        else
            lv2_atom_forge_float (&forge, (float) bpm);

        lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        // Frames nest, so the object is closed before the sequence around it.
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // A state store as hosts keep one: values by key, with their types.
    struct Stored
    {
        std::vector<char> value;
        uint32_t type = 0;
    };

    std::map<LV2_URID, Stored> state;

    // The handle must be the host itself. The bytes are copied, since the caller's value need not
    // outlive the call, and storing a key again replaces its value.
    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t)
    {
        auto& stored = static_cast<Lv2TestHost*> (handle)->state[key];
        const auto* bytes = static_cast<const char*> (value);
        stored.value.assign (bytes, bytes + size);
        stored.type = type;
        return LV2_STATE_SUCCESS;
    }

    // An unknown key gives null and leaves the three outputs unwritten. The returned pointer is
    // into the map and holds until that key is stored again or erased.
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& state = static_cast<Lv2TestHost*> (handle)->state;
        const auto it = state.find (key);

        if (it == state.end())
            return nullptr;

        *size = it->second.value.size();
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.value.data();
    }

    std::array<float, Lv2Ports::numParameters> controls {};
    std::array<std::vector<float>, 4> audio; // in left, in right, out left, out right
    float enabled = 1.0f;

private:
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map mapFeatureData {};
    int32_t maximumBlockValue = maximumBlock;
    std::array<LV2_Options_Option, 2> options {};
    LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    std::array<const LV2_Feature*, 3> features { &mapFeature, &optionsFeature, nullptr };
    // LV2 atoms need 64-bit alignment, which a plain char array would not guarantee.
    alignas (8) std::array<char, 4096> sequence {};
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame frame {};
};
