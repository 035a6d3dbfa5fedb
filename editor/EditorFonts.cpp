#include "editor/EditorFonts.h"

#include <FontData.h>

namespace
{
std::weak_ptr<EditorFonts>& sharedInstance()
{
    static std::weak_ptr<EditorFonts> instance;
    return instance;
}
} // namespace

std::shared_ptr<EditorFonts> EditorFonts::retain()
{
    // Editors come and go with the message manager locked; a Linux VST3 host
    // creates them before its run loop is attached, on a thread the framework
    // does not yet call the message thread, so only the lock can be asserted.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto& weak = sharedInstance();

    if (auto existing = weak.lock())
        return existing;

    std::shared_ptr<EditorFonts> created (new EditorFonts());
    weak = created;
    return created;
}

EditorFonts::EditorFonts()
    : regular (juce::Typeface::createSystemTypefaceFor (FontData::LiberationSansRegular_ttf,
                                                        (size_t) FontData::LiberationSansRegular_ttfSize)),
      bold (juce::Typeface::createSystemTypefaceFor (FontData::LiberationSansBold_ttf,
                                                     (size_t) FontData::LiberationSansBold_ttfSize))
{
    previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Fonts already resolved through the previous LookAndFeel stay cached by name.
    juce::Typeface::clearTypefaceCache();
}

EditorFonts::~EditorFonts()
{
    // Someone else may have installed their own default since; leave theirs.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault.get());

    juce::Typeface::clearTypefaceCache();
}

bool EditorFonts::isMappedName (const juce::String& typefaceName)
{
    return typefaceName == juce::Font::getDefaultSansSerifFontName() || typefaceName.equalsIgnoreCase ("Arial")
           || typefaceName.equalsIgnoreCase ("Liberation Sans");
}

juce::Typeface::Ptr EditorFonts::FontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (isMappedName (font.getTypefaceName()))
        return font.isBold() ? fonts.bold : fonts.regular;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
