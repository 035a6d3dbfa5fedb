#pragma once

#include "announcements/AnnouncementBanner.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ArcSlider;
class CustomDropdown;
class GlowOverlay;
class LinearImageSlider;
class ModeToggle;
class EditorFonts;

// The plug-in's fixed 413 x 442 window: a painted background with four taps of
// image-drawn controls, a mix slider, a hover read-out and a glow on top. The
// host creates one each time the window opens and deletes it when it closes.
//
// The construction order of the members is the z-order and binding order of the
// controls, and the reverse order drops each attachment before its control:
// keep it when adding a member. The controls call back into the public members
// below (hover read-out, the other lists' closing, the toggles of a column).
class VELLOTAPAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit VELLOTAPAudioProcessorEditor (VELLOTAPAudioProcessor&);
    ~VELLOTAPAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the one-line description of a knob, the mix slider or a mode toggle.
    void showInfoFor (juce::Component* control);
    void hideInfo();

    // Closes every open note list but keepOpen's (which may be null).
    void closeOtherDropdowns (CustomDropdown* keepOpen);

    // The logo, which is also the link to the maker's web page.
    juce::Rectangle<int> getLogoBounds() const;

    // Return and Escape in the tempo box.
    void applyTempoText();
    void revertTempoText();

    // One tick of the 33 ms timer; public so that tests can step it.
    void timerCallback() override;

    // Replaces how the logo opens the maker's web page (tests use a recorder);
    // null restores the shell-free system opener.
    using LinkOpenerFunction = std::function<bool (const juce::String& address)>;
    void setLinkOpener (LinkOpenerFunction opener);

    // The announcement flow (VELLOTAPAudioProcessorEditorAnnouncements.cpp):
    // the bodies of its messages, fetch thread and banner callbacks, static
    // because each may run after its editor has gone. Public for tests.
    using EditorPointer = juce::Component::SafePointer<VELLOTAPAudioProcessorEditor>;
    using SharedAnnouncementState = std::shared_ptr<AnnouncementState>;
    static void launchAnnouncementFetch (EditorPointer postingEditor, SharedAnnouncementState state);
    static void runAnnouncementFetch (EditorPointer targetEditor, SharedAnnouncementState state);
    static void showAnnouncement (EditorPointer targetEditor, SharedAnnouncementState state);
    static void handleAnnouncementLinkClick (EditorPointer editor, SharedAnnouncementState state,
                                             const Announcement& shown, const juce::String& link);
    static void handleAnnouncementDismiss (EditorPointer editor, SharedAnnouncementState state,
                                           const Announcement& shown);
    static void removeAnnouncementBanner (EditorPointer editor);

private:
    void postAnnouncementLaunch();
    void placeAnnouncementBanner();
    static void postAnnouncementReport (SharedAnnouncementState state, const Announcement& shown,
                                        const juce::String& action);
    static void postAnnouncementRemoval (EditorPointer editor);

private:
    // Makes "Arial" and the default sans face draw as the compiled-in Liberation
    // Sans while any editor is open. First member: it must be in place before
    // any child resolves a font and stay until the last child is gone.
    std::shared_ptr<EditorFonts> fonts;

public:
    juce::Component* hoveredControl = nullptr;
    bool infoVisible = false;
    std::array<CustomDropdown*, 4> noteDropdowns {};
    std::array<std::unique_ptr<ModeToggle>, 4> modeToggles;

    VELLOTAPAudioProcessor& processorRef;

    std::unique_ptr<GlowOverlay> glowOverlay;
    juce::Image pillMaskImage;
    std::unique_ptr<AnnouncementBanner> announcementBanner; // null while none is shown
    juce::Image backgroundImage;
    std::array<juce::Image, 4> knobIndicatorImages;
    std::array<juce::Image, 4> feedbackHandleImages;
    std::array<juce::Image, 4> toneHandleImages;
    juce::Image openListImageLeft, openListImageRight, hoverRowImageLeft, hoverRowImageRight;
    juce::Image mixHandleImage;
    juce::Image toggleStandardImage, toggleAlternatingImage, toggleOffsetImage;

private:
    // Follows the drags of the knobs and the mix slider, for the start-up sweep
    // and for a closing in mid-drag. It must outlive the sliders it listens to:
    // a slider destroyed mid-drag still reports the end of its drag.
    struct SweepDragWatch : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider* s) override { dragged = s; }
        void sliderDragEnded (juce::Slider* s) override
        {
            if (dragged == s)
                dragged = nullptr;
        }
        juce::Slider* dragged = nullptr;
    };
    SweepDragWatch sweepDragWatch;

public:
    std::array<std::unique_ptr<CustomDropdown>, 4> noteDropdownOwners;
    std::array<std::unique_ptr<juce::ComboBox>, 4> modeCombos;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 4> modeComboAttachments;

    std::array<ArcSlider*, 4> feedbackKnobs {};
    std::array<std::unique_ptr<ArcSlider>, 4> feedbackKnobOwners;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> feedbackAttachments;
    std::array<ArcSlider*, 4> toneKnobs {};
    std::array<std::unique_ptr<ArcSlider>, 4> toneKnobOwners;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> toneAttachments;
    std::array<ArcSlider*, 4> volumeKnobs {};
    std::array<std::unique_ptr<ArcSlider>, 4> volumeKnobOwners;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> volumeAttachments;

    std::unique_ptr<LinearImageSlider> mixSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

    juce::TextEditor tempoEditor;
    juce::Slider tempoSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> tempoAttachment;

    juce::Label infoLabel;

    bool sweepActive = true;
    int sweepTick = 0;
    // Feedback of taps 1 to 4, tone of taps 1 to 4, volume of taps 1 to 4, mix.
    std::array<float, 13> sweepTargets {};

private:
    void loadImages();
    void buildTap (int tap);
    void startSweep();
    void stepSweep();
    juce::Slider* sweepControl (size_t index) const;
    juce::RangedAudioParameter* sweepParameter (size_t index) const;
    CustomDropdown* getOpenDropdown() const;
    void paintOpenList (juce::Graphics& g, const CustomDropdown& dropdown) const;
    void paintBackground (juce::Graphics& g);
    void repaintReadOut();
    void repaintControl (const juce::Component& control);

    // Whether the tempo box takes a typed tempo, and shows the override's.
    bool isTempoBoxTempo (double bpm) const;

    // What the read-out's last repaint showed. The tick repaints only when the
    // hovered control, its value or the text has changed since: a pointer
    // resting on a knob then costs no drawing at all.
    struct ReadOutShown
    {
        const juce::Component* control = nullptr;
        double value = 0.0;
        juce::String text;

        bool operator== (const ReadOutShown& other) const
        {
            return control == other.control && value == other.value && text == other.text;
        }
    };

    ReadOutShown readOutShown;

    // The background stretched to the editor once, at the screen's pixels for
    // the last scale it was painted at, and copied one to one (the stretch
    // costs far more than a copy).
    juce::Image scaledBackground, scaledBackgroundSource;
    juce::Rectangle<int> scaledBackgroundArea;
    float scaledBackgroundScale = 1.0f;

    LinkOpenerFunction linkOpener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELLOTAPAudioProcessorEditor)
};
