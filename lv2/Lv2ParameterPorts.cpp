#include "lv2/Lv2ParameterPorts.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// The parameter tree's names for a parameter's entry and its value.
const juce::Identifier idProperty { "id" }, valueProperty { "value" };

// How often the message thread catches up with values the host set. The
// editor shows a host's change this much later at most; the engine has it at
// once.
constexpr int catchUpIntervalMs = 30;
} // namespace

bool Lv2ParameterPorts::sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

Lv2ParameterPorts::Lv2ParameterPorts (juce::AudioProcessorValueTreeState& stateToUse) : state (stateToUse)
{
    const auto& all = state.processor.getParameters();
    jassert (all.size() == (int) Lv2Ports::numParameters);

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters && (int) i < all.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        jassert (ranged != nullptr);
        parameters[i] = ranged;
        engineValues[i] = state.getRawParameterValue (ranged->paramID);
        // The default as the description gives it to the host, in the
        // parameter's own units.
        lastPortValues[i].store (ranged->getNormalisableRange().convertFrom0to1 (ranged->getDefaultValue()));
    }

    startTimer (catchUpIntervalMs);
}

Lv2ParameterPorts::~Lv2ParameterPorts()
{
    stopTimer();
}

void Lv2ParameterPorts::connect (std::uint32_t index, const float* port) noexcept
{
    if (index < Lv2Ports::numParameters)
        ports[index] = port;
}

void Lv2ParameterPorts::readPorts() noexcept
{
    if (treeBeingWritten.exchange (true, std::memory_order_acquire))
        return;

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
    {
        if (ports[i] == nullptr || parameters[i] == nullptr)
            continue;

        const float value = *ports[i];

        if (sameBits (value, lastPortValues[i].load (std::memory_order_relaxed)))
            continue;

        lastPortValues[i].store (value, std::memory_order_relaxed);

        // A NaN names no value: the parameter keeps its own. Anything else is
        // limited to the range and put on the grid, as the parameter does
        // with whatever it is given.
        if (std::isnan (value) || matchesParameter (i, value))
            continue;

        auto& p = *parameters[i];
        p.setValue (p.convertTo0to1 (value));
        engineValues[i]->store (p.convertFrom0to1 (p.getValue()));
        applied[i].store (true, std::memory_order_release);
    }

    treeBeingWritten.store (false, std::memory_order_release);
}

float Lv2ParameterPorts::lastPortValue (std::uint32_t index) const noexcept
{
    return index < Lv2Ports::numParameters ? lastPortValues[index].load() : 0.0f;
}

float Lv2ParameterPorts::currentValue (std::uint32_t index) const noexcept
{
    const auto& p = *parameters[index];
    return p.convertFrom0to1 (p.getValue());
}

bool Lv2ParameterPorts::matchesParameter (std::uint32_t index, float portValue) const noexcept
{
    const auto& p = *parameters[index];
    return p.convertTo0to1 (portValue) == p.getValue();
}

void Lv2ParameterPorts::timerCallback()
{
    passOnAppliedValues();
}

void Lv2ParameterPorts::catchUp()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        passOnAppliedValues();
        return;
    }

    // The tree belongs to the message thread; hold it still while writing.
    const juce::MessageManagerLock lock;
    passOnAppliedValues();
}

// Message thread (or a thread holding its lock). The value written is the
// parameter's value now: a state restored since the port was applied wins.
void Lv2ParameterPorts::passOnAppliedValues()
{
    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
    {
        if (! applied[i].exchange (false, std::memory_order_acquire))
            continue;

        auto& p = *parameters[i];
        float normalised;

        {
            // The audio thread holds this only while it applies its ports, and
            // never waits for it.
            while (treeBeingWritten.exchange (true, std::memory_order_acquire))
                std::this_thread::yield();

            normalised = p.getValue();
            auto entry = state.state.getChildWithProperty (idProperty, p.paramID);

            if (entry.isValid())
            {
                const juce::ScopedValueSetter<bool> passing (passingOnHostValues, true);
                entry.setProperty (valueProperty, p.convertFrom0to1 (normalised), nullptr);
            }

            treeBeingWritten.store (false, std::memory_order_release);
        }

        const juce::ScopedValueSetter<bool> passing (passingOnHostValues, true);
        p.sendValueChangedMessageToListeners (normalised);
    }
}
