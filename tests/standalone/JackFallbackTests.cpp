/*
 * Checks how JackFallback reacts when JACK is selected with and without a server, using fake
 * device types inside a real juce::AudioDeviceManager, so neither sound hardware nor a JACK server
 * is involved in those cases. The fixture registers the fakes, starts the fallback and records the
 * notices it sends. Tests then pump the message loop before judging the current device, the notice
 * count and the saved device type. Two plain tests at the end cover the real list of device types
 * and the message texts.
 */
#include "standalone/JackFallback.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A device that opens whenever asked and runs no audio thread.
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, const juce::String& type) : juce::AudioIODevice (deviceName, type) {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }

    // The callback hears of the start before it is stored, so isPlaying turns true only after
    // audioDeviceAboutToStart has returned. No audio block is ever delivered.
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        callback = newCallback;
    }

    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();

        callback = nullptr;
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // As a BigInteger, 3 has bits 0 and 1 set, which means the two channels named above are
    // active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// A device type under a real type's name, with the devices it is given: a JACK
// type with none is what the framework's JACK type shows with no server. Like
// the framework's, it lists what it found at its last scan.
class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType (const juce::String& name, juce::StringArray deviceNames)
        : juce::AudioIODeviceType (name), devices (deviceNames), found (std::move (deviceNames))
    {
    }

    // What the next scan finds, as when a server starts or stops.
    void setDevices (juce::StringArray deviceNames) { devices = std::move (deviceNames); }

    // The only place where found catches up with devices. Until a scan runs, names, indexes and
    // device creation all go by the old list.
    void scanForDevices() override { found = devices; }
    juce::StringArray getDeviceNames (bool) const override { return found; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? found.indexOf (device->getName()) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        // A name missing from the last scan yields no device, which is how a missing server makes
        // opening fail. The caller owns the returned object.
        return found.contains (name) ? new FakeDevice (name, getTypeName()) : nullptr;
    }

private:
    juce::StringArray devices, found;
};

// Keeps a count beside the latest text, so a test can tell a single notice from a repeated one.
struct Notice
{
    int count = 0;
    juce::String title, message;
};

class JackFallbackTest : public ::testing::Test
{
protected:
    // ALSA with one device; JACK with the given devices (none: no server).
    void makeTypes (const juce::StringArray& jackDevices)
    {
        // With types added by hand, the manager does not create the platform's own, so tests see
        // just these two.
        manager.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray { "hw:0" }));
        auto jackType = std::make_unique<FakeType> ("JACK", jackDevices);
        // The raw pointer is taken before the move, because jackType is empty afterwards. It lets
        // a test change the device list later.
        jack = jackType.get();
        manager.addAudioDeviceType (std::move (jackType));
    }

    JackFallback::Notify recordNotice()
    {
        return [this] (const juce::String& title, const juce::String& message)
        {
            ++notice.count;
            notice.title = title;
            notice.message = message;
        };
    }

    void startFallback (const juce::String& typeChosenAtStart)
    {
        fallback = std::make_unique<JackFallback> (manager, recordNotice(), typeChosenAtStart);
    }

    // The title depends on whether the JACK library is installed on the machine running the tests,
    // so it is worked out the same way instead of being fixed.
    static juce::String expectedTitle() { return JackFallback::getTitle (JackFallback::isJackLibraryInstalled()); }

    // The manager gives no XML while it has no explicit settings to save; that case reads as an
    // empty string.
    juce::String savedType() const
    {
        const auto state = manager.createStateXml();
        return state != nullptr ? state->getStringAttribute ("deviceType") : juce::String();
    }

    // Both halves matter: the manager can have a type selected with no device open.
    bool isOpenOn (const juce::String& type) const
    {
        return manager.getCurrentAudioDeviceType() == type && manager.getCurrentAudioDevice() != nullptr;
    }

    // Declared before fallback, which refers to it, so the manager is destroyed after the
    // fallback.
    juce::AudioDeviceManager manager;
    FakeType* jack = nullptr; // owned by the manager
    std::unique_ptr<JackFallback> fallback;
    Notice notice;
};
} // namespace

TEST_F (JackFallbackTest, ChoosingJackWithNoServerSaysSoAndGoesBackToAlsa)
{
    makeTypes ({});
    manager.initialise (2, 2, nullptr, true);
    ASSERT_TRUE (isOpenOn ("ALSA"));
    startFallback ({});
    EXPECT_EQ (notice.count, 0);

    // What the settings dialog does when JACK is picked.
    manager.setCurrentAudioDeviceType ("JACK", true);

    // Waits for the notice and the return to ALSA together, as the test assumes no order between
    // them. The extra 50 ms of pumping gives a second, unwanted notice time to show up before the
    // count is checked.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return notice.count > 0 && isOpenOn ("ALSA"); }, 5000));
    pumpMessages (50);
    EXPECT_EQ (notice.count, 1);
    EXPECT_EQ (notice.title, expectedTitle());
    EXPECT_TRUE (notice.message.contains ("gone back to ALSA"));
    EXPECT_TRUE (notice.message.contains ("Options > Audio/MIDI Settings"));
    // A choice made while running is given up for good: ALSA is what gets saved. The start-up test
    // below expects the opposite.
    EXPECT_EQ (savedType(), "ALSA");
}

TEST_F (JackFallbackTest, ChoosingJackWithAServerStaysOnJackWithoutAWord)
{
    makeTypes ({ "system" });
    manager.initialise (2, 2, nullptr, true);
    startFallback ({});

    manager.setCurrentAudioDeviceType ("JACK", true);
    // There is no event to wait for when nothing should happen, so this pumps for a fixed time.
    pumpMessages (200);

    EXPECT_TRUE (isOpenOn ("JACK"));
    EXPECT_EQ (notice.count, 0);
    EXPECT_EQ (savedType(), "JACK");
}

TEST_F (JackFallbackTest, AServerStartedAfterTheStandaloneIsFoundWhenJackIsChosen)
{
    makeTypes ({});
    manager.initialise (2, 2, nullptr, true);
    startFallback ({});

    // This changes only what the next scan will find. JACK can open here only if its type is
    // scanned again after this line, since the last scan's list is still empty.
    jack->setDevices ({ "system" });
    manager.setCurrentAudioDeviceType ("JACK", true);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return isOpenOn ("JACK"); }, 5000));
    pumpMessages (50);
    EXPECT_EQ (notice.count, 0);
    EXPECT_EQ (savedType(), "JACK");
}

// Runs both states the manager can be in after failing to open a saved JACK device, and expects
// the same result from each: one notice, ALSA open, and JACK still the saved type.
TEST_F (JackFallbackTest, AStartThatAskedForJackWithNoServerSaysSoAndKeepsTheChoice)
{
    struct Case
    {
        const char* what;
        bool frameworkFellBack; // the framework opened ALSA by itself, or stayed on JACK with no device
    };

    const Case cases[] = { { "the framework fell back to ALSA", true }, { "the framework stayed on JACK", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        notice = {};
        // A new manager for each case keeps the first case's device and settings out of the
        // second. It also hides the fixture's manager, which this test leaves unused.
        juce::AudioDeviceManager startManager;
        startManager.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray { "hw:0" }));
        startManager.addAudioDeviceType (std::make_unique<FakeType> ("JACK", juce::StringArray {}));

        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "JACK");
        saved.setAttribute ("audioOutputDeviceName", "system");
        saved.setAttribute ("audioInputDeviceName", "system");
        // The last argument lets the manager pick a default device when the saved one cannot be
        // opened. With false it stays on JACK with no device.
        startManager.initialise (2, 2, &saved, c.frameworkFellBack);
        // Confirms that the manager really reached the state this case is about before the
        // fallback is created.
        ASSERT_EQ (startManager.getCurrentAudioDeviceType(), c.frameworkFellBack ? "ALSA" : "JACK");

        JackFallback startFallback (startManager, recordNotice(), "JACK");
        pumpMessages (200);

        EXPECT_EQ (notice.count, 1);
        EXPECT_EQ (notice.title, expectedTitle());
        EXPECT_EQ (startManager.getCurrentAudioDeviceType(), "ALSA");
        EXPECT_NE (startManager.getCurrentAudioDevice(), nullptr);

        // A later start with the server running goes to JACK again.
        const auto state = startManager.createStateXml();
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    }
}

TEST_F (JackFallbackTest, AStartOnAlsaIsLeftAlone)
{
    makeTypes ({});
    manager.initialise (2, 2, nullptr, true);
    // The type chosen at start matches the one that is open, so no notice is due even though JACK
    // has no devices.
    startFallback ("ALSA");
    pumpMessages (100);

    EXPECT_TRUE (isOpenOn ("ALSA"));
    EXPECT_EQ (notice.count, 0);
}

TEST (StandaloneDeviceTypes, TheAudioSettingsOfferJackBesideAlsa)
{
    // The types the settings dialog lists, made as the device manager makes
    // them but not scanned: a scan with no server leaks inside libjack.
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    // Fills the caller's array without registering the types in the manager; the OwnedArray
    // deletes them.
    manager.createAudioDeviceTypes (types);
    juce::StringArray names;

    for (auto* type : types)
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ").toStdString();
}

TEST (JackFallbackMessages, SayWhatIsMissingAndWhereThePlayerWent)
{
    EXPECT_NE (JackFallback::getTitle (true), JackFallback::getTitle (false));
    // The library file is named only when it is the missing piece. With the library installed, the
    // message must not mention it.
    EXPECT_TRUE (JackFallback::getMessage (false, "ALSA").contains ("libjack.so.0"));
    EXPECT_FALSE (JackFallback::getMessage (true, "ALSA").contains ("libjack.so.0"));
    // An empty type name stands for having nothing to go back to, and the text must say so.
    EXPECT_TRUE (JackFallback::getMessage (true, {}).contains ("no audio device"));
}
