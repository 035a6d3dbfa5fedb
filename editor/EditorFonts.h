#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's text is drawn in "Arial" (the note lists) and in the default sans
// face (the read-out, the tempo box). On Linux the framework matches family
// names exactly and silently falls back to whatever sans face is installed,
// losing bold on the way, so the text would change from machine to machine.
// While an EditorFonts is held, both names resolve to the Liberation Sans
// compiled into the plug-in (Arial's metrics), bold where bold is asked.
//
// The framework resolves every font through the default LookAndFeel, so this
// replaces the module's default LookAndFeel (with the framework's own look in
// every other respect) and restores the previous one when the last holder goes.
// Message thread only.
class EditorFonts
{
public:
    // The shared instance, created by the first caller; editors hold it.
    static std::shared_ptr<EditorFonts> retain();

    ~EditorFonts();

    // The compiled-in faces.
    juce::Typeface::Ptr getRegularTypeface() const { return regular; }
    juce::Typeface::Ptr getBoldTypeface() const { return bold; }

    // True for the family names that are drawn in Liberation Sans.
    static bool isMappedName (const juce::String& typefaceName);

private:
    EditorFonts();

    struct FontLookAndFeel : juce::LookAndFeel_V4
    {
        explicit FontLookAndFeel (const EditorFonts& f) : fonts (f) {}
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
        const EditorFonts& fonts;
    };

    juce::Typeface::Ptr regular, bold;
    FontLookAndFeel lookAndFeel { *this };
    juce::WeakReference<juce::LookAndFeel> previousDefault;

    JUCE_DECLARE_NON_COPYABLE (EditorFonts)
};
