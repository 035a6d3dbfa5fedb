#include "standalone/JackFallback.h"

#include <dlfcn.h>

JackFallback::JackFallback (juce::AudioDeviceManager& manager, Notify notifyUser, const juce::String& typeChosenAtStart)
    : deviceManager (manager), notify (std::move (notifyUser))
{
    deviceManager.addChangeListener (this);
    check (typeChosenAtStart.isNotEmpty() ? typeChosenAtStart : deviceManager.getCurrentAudioDeviceType(), true);
}

JackFallback::~JackFallback()
{
    deviceManager.removeChangeListener (this);
}

bool JackFallback::isJackLibraryInstalled()
{
    // The same names, in the same order, as the framework's JACK type opens,
    // and like it never closed: unloading libjack leaks what its static
    // initialisers made. In the Standalone the framework holds it open already.
    return dlopen ("libjack.so.0", RTLD_LAZY) != nullptr || dlopen ("libjack.so", RTLD_LAZY) != nullptr;
}

juce::String JackFallback::getTitle (bool libraryFound)
{
    return libraryFound ? "JACK is not running" : "JACK is not installed";
}

juce::String JackFallback::getMessage (bool libraryFound, const juce::String& fallbackType)
{
    const auto where = fallbackType.isNotEmpty() ? fallbackType : juce::String ("no audio device");
    const auto again = "then choose JACK again under Options > Audio/MIDI Settings.";

    if (libraryFound)
        return "No JACK server is running, so the Standalone has gone back to " + where + ".\n\n"
               + "Start JACK (with jackd, QjackCtl, or PipeWire's JACK support), " + again;

    return "The JACK library (libjack.so.0) could not be loaded, so the Standalone has gone back to " + where
           + ".\n\nInstall libjack-jackd2-0 (or PipeWire's JACK library), start a JACK server, " + again;
}

void JackFallback::changeListenerCallback (juce::ChangeBroadcaster*)
{
    check (deviceManager.getCurrentAudioDeviceType(), false);
}

void JackFallback::check (const juce::String& chosenType, bool atStart)
{
    const auto currentType = deviceManager.getCurrentAudioDeviceType();
    const auto isOpen = deviceManager.getCurrentAudioDevice() != nullptr;

    if (isOpen && currentType != jackTypeName)
        lastWorkingType = currentType;

    if (chosenType != jackTypeName || (currentType == jackTypeName && isOpen))
        return;

    auto fallbackType = currentType;

    if (currentType == jackTypeName)
    {
        if (openJackAfterRescan (atStart))
            return;

        fallbackType = findFallbackType();

        // At start the fallback is not recorded as the user's choice, so the
        // saved settings keep JACK for a start with the server running, as they
        // do when the framework falls back by itself. Sends a change message of
        // its own, which finds the new type settled.
        if (fallbackType.isNotEmpty())
            deviceManager.setCurrentAudioDeviceType (fallbackType, ! atStart);
    }

    if (notify != nullptr)
    {
        const auto libraryFound = isJackLibraryInstalled();
        notify (getTitle (libraryFound), getMessage (libraryFound, fallbackType));
    }
}

bool JackFallback::openJackAfterRescan (bool atStart)
{
    juce::AudioIODeviceType* jack = nullptr;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == jackTypeName)
            jack = type;

    if (jack == nullptr)
        return false;

    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    const auto inputs = jack->getDeviceNames (true);

    if (outputs.isEmpty() && inputs.isEmpty())
        return false;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = outputs[jack->getDefaultDeviceIndex (false)];
    setup.inputDeviceName = inputs[jack->getDefaultDeviceIndex (true)];
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    return deviceManager.setAudioDeviceSetup (setup, ! atStart).isEmpty()
           && deviceManager.getCurrentAudioDevice() != nullptr;
}

juce::String JackFallback::findFallbackType() const
{
    if (lastWorkingType.isNotEmpty())
        return lastWorkingType;

    juce::String firstOther;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() == preferredFallbackTypeName)
            return preferredFallbackTypeName;

        if (firstOther.isEmpty() && type->getTypeName() != jackTypeName)
            firstOther = type->getTypeName();
    }

    return firstOther;
}
