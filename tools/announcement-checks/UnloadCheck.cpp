// Loads the built VST3 as a host does, opens its editor so that it starts an
// announcement fetch, waits until the (stand-in) server has received that
// request and holds it open, then deletes the instance and unloads the module,
// and lives on for a while as a host does. A fetch thread still inside the
// module's code when the server lets go of it (the script stops the server once
// the module is gone) returns into unmapped code and crashes this process; one
// that is waited for without being cancelled keeps the instance from going.
// Needs a display (the script gives it a virtual one).
//
// Usage: VellotapUnloadCheck --vst3 <VELLOTAP.vst3> --record <request record> [--linger-ms <ms>]

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace
{
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> descriptions;
    manager.getFormat (0)->findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no plug-in described by " + bundle.getFullPathName();
        return nullptr;
    }

    return manager.createPluginInstance (*descriptions[0], 48000.0, 512, error);
}

// Everything up to the deletion of the instance; 0 when it went as planned.
int openAndDeleteWithAFetchInFlight (const juce::File& bundle, const juce::File& record)
{
    juce::String error;
    auto instance = load (bundle, error);

    if (instance == nullptr)
    {
        std::cerr << "could not load the VST3: " << error << "\n";
        return 1;
    }

    auto* editor = instance->createEditorIfNeeded();

    if (editor == nullptr)
    {
        std::cerr << "the plug-in made no editor\n";
        return 1;
    }

    // In a window of the host's, as a host shows it: once the view is attached
    // the plug-in runs its messages on this thread, through the host's run loop.
    juce::Component window;
    window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);

    // The launch message starts the fetch; the server records the request and
    // then holds its reply back.
    if (! pumpUntil ([&record] { return record.loadFileAsString().contains ("/api/announcements"); }, 20000))
    {
        std::cerr << "the plug-in never asked the server for its announcements\n";
        return 1;
    }

    window.removeChildComponent (editor);
    instance->editorBeingDeleted (editor);
    delete editor;
    window.removeFromDesktop();

    const auto start = std::chrono::steady_clock::now();
    instance.reset();
    std::cout << "instance deleted with its fetch in flight in " << millisecondsSince (start) << " ms" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    const auto valueOf = [&arguments] (const char* flag)
    {
        const int index = arguments.indexOf (flag);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : juce::String();
    };

    const auto vst3 = valueOf ("--vst3"), record = valueOf ("--record");

    if (vst3.isEmpty() || record.isEmpty())
    {
        std::cerr << "usage: VellotapUnloadCheck --vst3 <VELLOTAP.vst3> --record <request record> [--linger-ms <ms>]\n";
        return 2;
    }

    int result = 0;
    auto unloadStart = std::chrono::steady_clock::now();

    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = openAndDeleteWithAFetchInFlight (juce::File (vst3), juce::File (record));
        unloadStart = std::chrono::steady_clock::now();
    } // the framework's shut-down calls the module's exit function and unloads it

    std::cout << "module unloaded in " << millisecondsSince (unloadStart) << " ms" << std::endl;

    // A module with unique symbols (a debug build's, for one) is never unmapped,
    // so a thread left inside it would not crash: say so rather than pass quietly.
    if (juce::File ("/proc/self/maps").loadFileAsString().contains (juce::File (vst3).getFileNameWithoutExtension()))
        std::cout << "note: the module's code is still mapped after unloading; this build cannot show a thread "
                     "running on in unloaded code"
                  << std::endl;

    if (result == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (valueOf ("--linger-ms").getIntValue()));

    return result;
}
