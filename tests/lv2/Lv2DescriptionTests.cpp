/*
 * Compares the Turtle text that Lv2Description::describe produces with a live processor, so the
 * expected names, ranges, defaults and menu entries come from the parameters themselves. The
 * number test covers the formatting that the port test then relies on when it searches for exact
 * strings. portText narrows the search to one port, since a match anywhere in the whole text would
 * prove nothing about that port.
 */
#include "lv2/Lv2Description.h"
#include "lv2/Lv2Ports.h"

#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The statement about one port in dsp.ttl.
juce::String portText (const juce::String& dsp, std::uint32_t index)
{
    // The closing " ;" ends the number: without it, index 2 would also match the start of index
    // 25.
    const auto marker = "lv2:index " + juce::String (index) + " ;";
    const auto start = dsp.indexOf (marker);
    // Menu entries close with a space and a bracket, so they do not end the cut early. An absent
    // port gives an empty string.
    return start < 0 ? juce::String() : dsp.substring (start).upToFirstOccurrenceOf ("\t]", false, false);
}
} // namespace

TEST (Lv2Description, NumbersReadBackAsTheSameFloat)
{
    for (const float value : { 0.0f, 1.0f, 18.0f, 240.0f, 0.95f, 0.3f, 0.29999998f, 0.01f, 0.000123f, -2.5f })
    {
        SCOPED_TRACE (value);
        // Equality is exact because 0.3f and 0.29999998f are neighbouring floats, which rounding
        // to a few digits would merge.
        EXPECT_EQ (Lv2Description::number (value).getFloatValue(), value);
        EXPECT_FALSE (Lv2Description::number (value).containsChar ('e'));
    }
}

// Every port carries its parameter's name, range and default; menus carry
// exactly the plain values the processor reads for their entries, switches
// are toggles, and nothing else is either.
TEST (Lv2Description, PortsAreTheParametersAsTheProcessorHasThem)
{
    VELLOTAPAudioProcessor processor;
    const auto dsp = Lv2Description::describe (processor, "libVELLOTAP.so").dsp;

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
    {
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*processor.getParameters()[(int) i]);
        SCOPED_TRACE (p.paramID);
        const auto port = portText (dsp, i);
        const auto& range = p.getNormalisableRange();

        EXPECT_TRUE (port.contains ("lv2:symbol \"" + p.paramID + "\""));
        EXPECT_TRUE (port.contains ("lv2:name \"" + p.getName (100) + "\""));
        EXPECT_TRUE (port.contains ("lv2:default " + Lv2Description::number (Lv2Description::defaultOf (p)) + " ;"));
        EXPECT_TRUE (port.contains ("lv2:minimum " + Lv2Description::number (range.start) + " ;"));
        EXPECT_TRUE (port.contains ("lv2:maximum " + Lv2Description::number (range.end) + " ;"));
        // Comparing the two booleans fails both for a switch without the property and for another
        // port that has it.
        EXPECT_EQ (port.contains ("lv2:toggled"), p.isBoolean());

        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p);
        EXPECT_EQ (port.contains ("lv2:enumeration"), choice != nullptr);

        if (choice != nullptr)
        {
            for (int k = 0; k < choice->choices.size(); ++k)
            {
                EXPECT_TRUE (port.contains ("[ rdfs:label \"" + choice->choices[k] + "\" ; rdf:value "
                                            + juce::String (k) + " ]"));

                // The value of entry k is the one that selects choice k.
                p.setValue (p.convertTo0to1 ((float) k));
                EXPECT_EQ (choice->getIndex(), k);
            }

            // Splitting at n brackets gives n + 1 pieces, so three entries make four. This catches
            // surplus entries, which the loop above would miss.
            EXPECT_EQ (juce::StringArray::fromTokens (port, "[", {}).size() - 1, choice->choices.size());
        }
    }
}

TEST (Lv2Description, NamesTheDelayClassTheMakerAndNoPreset)
{
    VELLOTAPAudioProcessor processor;
    const auto files = Lv2Description::describe (processor, "libVELLOTAP.so");

    EXPECT_TRUE (files.manifest.contains ("a lv2:Plugin , lv2:DelayPlugin ;"));
    EXPECT_TRUE (files.dsp.contains ("foaf:name \"DORVAN AUDIO\""));
    EXPECT_FALSE (files.dsp.contains ("mailto:")) << "this build names no e-mail";
    EXPECT_FALSE (files.dsp.contains ("file:"));
    EXPECT_FALSE (files.manifest.contains ("pset:Preset"));
    EXPECT_TRUE (files.ui.contains ("ui:X11UI"));
}
