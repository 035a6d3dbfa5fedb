// Draws the editor's 21 images and writes them as PNG files into the folder
// given on the command line (the repository's resources/ folder):
//
//   cmake --build <build dir> --target VellotapArtwork
//   <build dir>/tools/artwork/VellotapArtwork resources
//
// The drawing uses no fonts, no clock and no unseeded randomness, so running it
// again writes the same bytes.

#include "tools/artwork/BackgroundArtwork.h"
#include "tools/artwork/ControlArtwork.h"
#include "tools/artwork/Lettering.h"
#include "tools/artwork/PillMaskArtwork.h"

#include <BuildSettings.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>

namespace
{
struct Artwork
{
    juce::String fileName;
    std::function<juce::Image()> paint;
};

std::vector<Artwork> allArtwork()
{
    std::vector<Artwork> list { { "VELLO_main_background_fixed_Glow.png", paintBackground } };

    for (int tap = 0; tap < 4; ++tap)
        list.push_back (
            { "knob_indicator_line_" + juce::String (tap + 1) + ".png", [tap] { return paintKnobIndicator (tap); } });

    for (const auto feedback : { true, false })
        for (int tap = 0; tap < 4; ++tap)
            list.push_back ({ juce::String (feedback ? "feedback" : "tone") + "_handle_" + juce::String (tap + 1)
                                  + "_0_position.png",
                              [tap, feedback] { return paintHandle (tap, feedback); } });

    list.push_back ({ "dropdown_open_1.png", paintOpenList });
    list.push_back ({ "dropdown_open_2.png", paintOpenList });
    list.push_back ({ "dropdown_note_hovered_fixed.png", paintHoveredRow });
    list.push_back ({ "bottom_slider_handle.png", paintMixHandle });
    list.push_back ({ "toggle_standard_2.png", [] { return paintToggle (0); } });
    list.push_back ({ "toggle_alternating_2.png", [] { return paintToggle (1); } });
    list.push_back ({ "toggle_offset_2.png", [] { return paintToggle (2); } });
    list.push_back ({ "VELLO_Main_pill_mask.png", paintPillMask });
    return list;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream appends to an existing file.
    if (file.existsAsFile() && ! file.deleteFile())
        return false;

    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: VellotapArtwork <resources folder>\n";
        return 2;
    }

    // The logo and the maker's line spell the build's names.
    for (const auto* name : { BuildSettings::productName, BuildSettings::companyName })
    {
        if (! Lettering::canDraw (name))
        {
            std::cerr << "the artwork's lettering has no glyph for a character of \"" << name << "\"\n";
            return 1;
        }
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.isDirectory())
    {
        std::cerr << "not a folder: " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& artwork : allArtwork())
    {
        const auto image = artwork.paint();
        const auto file = folder.getChildFile (artwork.fileName);

        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << artwork.fileName << "  " << image.getWidth() << " x " << image.getHeight() << "  "
                  << file.getSize() << " bytes\n";
    }

    return 0;
}
