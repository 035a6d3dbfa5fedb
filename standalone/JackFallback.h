#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Keeps the Standalone playing when JACK is chosen but cannot be used. The
// framework's JACK type lists no devices when libjack is missing or no server
// runs, so choosing it would leave the Standalone silent with an empty device
// list and no word why. The framework also lists JACK's devices only once, at
// start, so a server started later was never found. This looks again, and
// when there is still no server it says why and goes back to the last type that
// had an open device (ALSA when none did yet).
//
// Lives on the message thread: the device manager's change messages arrive
// there, after the choice has settled.
class JackFallback : private juce::ChangeListener
{
public:
    static constexpr const char* jackTypeName = "JACK";
    static constexpr const char* preferredFallbackTypeName = "ALSA";

    using Notify = std::function<void (const juce::String& title, const juce::String& message)>;

    // typeChosenAtStart is the type the saved settings asked for: at start the
    // framework falls back on its own, silently, when that was JACK and JACK
    // could not open.
    JackFallback (juce::AudioDeviceManager& manager, Notify notifyUser, const juce::String& typeChosenAtStart);
    ~JackFallback() override;

    // The explanation given when JACK could not be used; libraryFound tells a
    // missing libjack from a server that is not running.
    static juce::String getTitle (bool libraryFound);
    static juce::String getMessage (bool libraryFound, const juce::String& fallbackType);

    static bool isJackLibraryInstalled();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void check (const juce::String& chosenType, bool atStart);
    bool openJackAfterRescan (bool atStart);
    juce::String findFallbackType() const;

    juce::AudioDeviceManager& deviceManager;
    Notify notify;
    juce::String lastWorkingType;

    JUCE_DECLARE_NON_COPYABLE (JackFallback)
};
