// The Standalone application: the framework's Standalone window and plug-in
// holder, with JackFallback watching its device manager. The framework's own
// application class cannot take the watcher, so this one stands in for it and
// keeps its settings where that one keeps them (~/.config/VELLOTAP.settings).

#include "standalone/JackFallback.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// Not a module header: it needs the two above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
class VellotapStandaloneApp final : public juce::JUCEApplication
{
public:
    VellotapStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();

        // Read before the window opens its devices and the framework replaces
        // an unusable choice with a default one.
        juce::String typeChosenAtStart;

        if (auto saved = settings->getXmlValue ("audioSetup"))
            typeChosenAtStart = saved->getStringAttribute ("deviceType");

        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings, false);

        jackFallback = std::make_unique<JackFallback> (
            mainWindow->getDeviceManager(),
            [] (const juce::String& title, const juce::String& message)
            { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); },
            typeChosenAtStart);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        jackFallback = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A message box still open would outlive the window; quit once it is gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }

        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<JackFallback> jackFallback;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VellotapStandaloneApp();
}
