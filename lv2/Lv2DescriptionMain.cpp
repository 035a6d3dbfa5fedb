// Build step: writes the LV2 bundle's description from the processor itself.
// Usage: VellotapLv2Description <bundle folder> <shared object's file name>

#include "lv2/Lv2Description.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <bundle folder> <shared object's file name>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto result =
        Lv2Description::write (*processor, argv[2], juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (result.failed())
    {
        std::cerr << result.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}
