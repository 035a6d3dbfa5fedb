/*
 * Builds the Turtle texts a host reads before it loads the plug-in, and writes them into the
 * bundle. The small helpers each return a fragment of text; describe() strings these together with
 * the parameters' ranges and the build settings, and write() puts the result on disk. A port
 * fragment holds only what goes between its brackets, so the caller supplies the brackets and the
 * separators. Port numbers come from Lv2Ports and addresses from Lv2Uris, and the text has to
 * agree with what the binary does for those same numbers and addresses.
 */
#include "lv2/Lv2Description.h"

#include "lv2/Lv2Ports.h"
#include "lv2/Lv2Uris.h"

#include "BuildSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Backslashes are doubled before quotes are escaped. The other way round, the backslash put before
// a quote would itself be doubled and the quote would end the literal early.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Adds the brackets and escapes nothing, so the address must already be valid. A bare file name
// works too: it is a relative address, resolved against the file it stands in, which is how the
// binary is found in the bundle.
juce::String uri (const juce::String& address)
{
    return "<" + address + ">";
}

// Used for dsp.ttl alone; the manifest and ui.ttl declare their own shorter lists. A prefix has to
// be declared in the file that uses it, so a new term in the dsp text may need a line here.
const char* const prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The group's definition, pg:mainInput and both input ports must name the same address, so they
// all take it from here.
juce::String inputGroup()
{
    return uri (Lv2Uris::plugin() + ":input_group_1");
}

juce::String outputGroup()
{
    return uri (Lv2Uris::plugin() + ":output_group_1");
}

// Channels count from 0, but symbols and names count from 1: channel 1 of the input becomes
// "audio_in_2", "Audio In 2" and pg:right. Any channel other than 0 is called right.
juce::String audioPort (std::uint32_t index, bool input, int channel)
{
    const auto side = channel == 0 ? "left" : "right";
    const auto number = juce::String (channel + 1);

    return juce::String ("\t\ta ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " , lv2:AudioPort ;\n"
           + "\t\tlv2:index " + juce::String (index) + " ;\n" + "\t\tlv2:symbol "
           + quoted ((input ? "audio_in_" : "audio_out_") + number) + " ;\n" + "\t\tlv2:name "
           + quoted ((input ? "Audio In " : "Audio Out ") + number) + " ;\n" + "\t\tpg:group "
           + (input ? inputGroup() : outputGroup()) + " ;\n" + "\t\tlv2:designation pg:" + side + " ;\n";
}

// The parameter's ID becomes the port's symbol unchanged, so it must be a valid LV2 symbol
// (letters, digits and underscores, no leading digit) and unique among the ports. Default, minimum
// and maximum are in the parameter's own units, not 0 to 1.
juce::String parameterPort (std::uint32_t index, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    juce::String port;

    port << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << juce::String (index) << " ;\n"
         << "\t\tlv2:symbol " << quoted (parameter.paramID) << " ;\n"
         << "\t\tlv2:name " << quoted (parameter.getName (1024)) << " ;\n"
         << "\t\tlv2:default " << Lv2Description::number (Lv2Description::defaultOf (parameter)) << " ;\n"
         << "\t\tlv2:minimum " << Lv2Description::number (range.start) << " ;\n"
         << "\t\tlv2:maximum " << Lv2Description::number (range.end) << " ;\n";

    // A parameter that is neither a switch nor a choice gets no port property, so a host treats it
    // as a continuous value.
    if (parameter.isBoolean())
    {
        port << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
    }
    else if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // Each entry carries the plain value the processor reads for it: its
        // choice index, counted from the range's start.
        port << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
             << "\t\tlv2:scalePoint ";

        // The separator comes before each entry but the first. With a range from 0, choices A and
        // B give label "A" with value 0, then a comma, then label "B" with value 1.
        for (int i = 0; i < choice->choices.size(); ++i)
            port << (i == 0 ? "" : " , ") << "[ rdfs:label " << quoted (choice->choices[i]) << " ; rdf:value "
                 << Lv2Description::number (range.start + (float) i) << " ]";

        port << " ;\n";
    }

    return port;
}

juce::String maintainer()
{
    juce::String text;
    text << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name " << quoted (BuildSettings::companyName) << " ;\n"
         << "\t\tfoaf:homepage " << uri (BuildSettings::webPageUrl) << " ;\n";

    // The mailbox line is left out when no address is configured, as a bare "mailto:" would name
    // nobody.
    if (juce::String (BuildSettings::makerEmail).isNotEmpty())
        text << "\t\tfoaf:mbox " << uri ("mailto:" + juce::String (BuildSettings::makerEmail)) << " ;\n";

    // Closes the maintainer's node but ends with a semicolon, because describe() carries on with
    // the plug-in's statement.
    text << "\t] ;\n";
    return text;
}

juce::String version()
{
    return juce::String (BuildSettings::versionMajor) + "." + juce::String (BuildSettings::versionMinor) + "."
           + juce::String (BuildSettings::versionPatch);
}
} // namespace

juce::String Lv2Description::number (float value)
{
    // Whole numbers are written without a point, as 20000. The limit keeps the cast to int in
    // range; larger values take the general path below.
    if (value == std::floor (value) && std::abs (value) < 1.0e7f)
        return juce::String ((int) value);

    // The fewest digits that read back as the same float, in plain notation
    // where that holds them.
    char text[48] {};

    // 12.5 shows the search: one digit gives "1e+01", refused for its exponent, two give "12",
    // which reads back as another value, and three give "12.5", which is returned. Nine digits are
    // enough to tell any two floats apart.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);

        if (std::strtof (text, nullptr) == value && std::strchr (text, 'e') == nullptr)
            return text;
    }

    // Reached when no plain notation was found, as for 0.00001, which %g writes with an exponent
    // at every precision. The exponent is accepted here.
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    return text;
}

// getDefaultValue() is normalised to 0 to 1, and the range turns it into real units, skew
// included: 0.25 on a linear range of 0 to 200 gives 50.
float Lv2Description::defaultOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.getNormalisableRange().convertFrom0to1 (parameter.getDefaultValue());
}

Lv2Description::Files Lv2Description::describe (juce::AudioProcessor& processor, const juce::String& binaryName)
{
    const auto plugin = uri (Lv2Uris::plugin());
    const auto window = uri (Lv2Uris::ui());
    Files files;

    // Hosts read the manifest of every installed bundle when they scan, so it only names the
    // plug-in and its window and points to the fuller files through rdfs:seeAlso.
    files.manifest << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                   << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                   << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
                   << plugin << "\n"
                   << "\ta lv2:Plugin , lv2:DelayPlugin ;\n"
                   << "\tlv2:binary " << uri (binaryName) << " ;\n"
                   << "\trdfs:seeAlso <dsp.ttl> .\n\n"
                   << window << "\n"
                   << "\ta ui:X11UI ;\n"
                   << "\tlv2:binary " << uri (binaryName) << " ;\n"
                   << "\trdfs:seeAlso <ui.ttl> .\n";

    auto& dsp = files.dsp;
    dsp << prefixes;

    dsp << inputGroup() << "\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:name \"Input\" ;\n"
        << "\tlv2:symbol \"input_group_1\" .\n\n"
        << outputGroup() << "\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:name \"Output\" ;\n"
        << "\tlv2:symbol \"output_group_1\" .\n\n";

    // This opens one long statement about the plug-in. Its lines end in semicolons, and the full
    // stop comes only after the last port. LV2 has no field for the major version: version 1.2.3
    // is announced as minor 2, micro 3.
    dsp << plugin << "\n"
        << "\ta lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted (BuildSettings::productName) << " ;\n"
        << "\tdoap:description " << quoted (BuildSettings::productName) << " ;\n"
        << maintainer() << "\tdoap:release [\n\t\tdoap:revision " << quoted (version()) << " ;\n\t] ;\n"
        << "\tlv2:minorVersion " << juce::String (BuildSettings::versionMinor) << " ;\n"
        << "\tlv2:microVersion " << juce::String (BuildSettings::versionPatch) << " ;\n"
        << "\tlv2:requiredFeature urid:map ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
        << "\topts:supportedOption bufs:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tpg:mainInput " << inputGroup() << " ;\n"
        << "\tpg:mainOutput " << outputGroup() << " ;\n"
        << "\tui:ui " << window << " ;\n"
        << "\tlv2:port [\n";

    const auto& parameters = processor.getParameters();
    jassert (parameters.size() == (int) Lv2Ports::numParameters);
    juce::StringArray ports;

    // A parameter's place in the processor's list is its port number. The assertion above works in
    // debug builds only, so the loop is bounded by both counts.
    for (std::uint32_t i = 0; i < Lv2Ports::numParameters && (int) i < parameters.size(); ++i)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameters[(int) i]))
            ports.add (parameterPort (i, *ranged));

    ports.add (audioPort (Lv2Ports::audioInLeft, true, 0));
    ports.add (audioPort (Lv2Ports::audioInRight, true, 1));
    ports.add (audioPort (Lv2Ports::audioOutLeft, false, 0));
    ports.add (audioPort (Lv2Ports::audioOutRight, false, 1));

    // The event input through which the host sends its transport position. The lv2:control
    // designation marks it as the port for such messages.
    ports.add ("\t\ta lv2:InputPort , atom:AtomPort ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n"
               "\t\tatom:supports time:Position ;\n"
               "\t\tlv2:designation lv2:control ;\n"
               "\t\tlv2:index "
               + juce::String (Lv2Ports::control)
               + " ;\n"
                 "\t\tlv2:symbol \"control\" ;\n"
                 "\t\tlv2:name \"Control\" ;\n");

    // The host's own bypass switch: 1 processes, 0 bypasses. It is no parameter of the processor,
    // hence written by hand, and notOnGUI keeps it out of generated control panels.
    ports.add ("\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index "
               + juce::String (Lv2Ports::enabled)
               + " ;\n"
                 "\t\tlv2:symbol \"enabled\" ;\n"
                 "\t\tlv2:name \"Enabled\" ;\n"
                 "\t\tlv2:designation lv2:enabled ;\n"
                 "\t\tlv2:default 1 ;\n"
                 "\t\tlv2:minimum 0 ;\n"
                 "\t\tlv2:maximum 1 ;\n"
                 "\t\tlv2:portProperty lv2:toggled , lv2:integer , pprop:notOnGUI ;\n");

    // The first bracket was opened after lv2:port, so the joiner closes one port and opens the
    // next, and the tail closes the last one and the whole statement.
    dsp << ports.joinIntoString ("\t] , [\n") << "\t] .\n";

    // Instance access means that the window needs the plug-in's instance in the same process. The
    // extension data listed here must match what uiExtensionData() in the entry points answers to.
    files.ui << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
             << "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
             << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
             << "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n"
             << window << "\n"
             << "\ta ui:X11UI ;\n"
             << "\tlv2:requiredFeature ui:idleInterface , ui:parent , urid:map ,\n"
             << "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
             << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , opts:options ;\n"
             << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
             << "\topts:supportedOption ui:scaleFactor .\n";

    return files;
}

juce::Result Lv2Description::write (juce::AudioProcessor& processor, const juce::String& binaryName,
                                    const juce::File& bundle)
{
    // A folder that already exists counts as success, so repeated builds pass here.
    if (! bundle.createDirectory())
        return juce::Result::fail ("cannot make " + bundle.getFullPathName());

    const auto files = describe (processor, binaryName);

    for (const auto& [name, text] : { std::pair { "manifest.ttl", files.manifest }, std::pair { "dsp.ttl", files.dsp },
                                      std::pair { "ui.ttl", files.ui } })
    {
        const auto file = bundle.getChildFile (name);

        // Left alone when unchanged, so that a rebuild does not look like a
        // new bundle to a host that watches the files.
        if (file.existsAsFile() && file.loadFileAsString() == text)
            continue;

        // Written as UTF-8 without a byte order mark and with plain line feeds. JUCE's default
        // line ending is CR LF, which would make the comparison above see a difference on each
        // run. A failure stops here and leaves the files already written in place.
        if (! file.replaceWithText (text, false, false, "\n"))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}
