// Loads the built VST3 as a host does, opens its editor so that it starts an
// announcement fetch, waits until the (stand-in) server has received that
// request and holds it open, then deletes the instance; the module is unloaded
// when the framework shuts down after the test, and the process lives on for a
// while as a host does. A fetch thread still inside the module's code when the
// server lets go of it (the script stops the server once the module is gone)
// returns into unmapped code and crashes this process; one that is waited for
// without being cancelled keeps the instance from going.
// Needs a display (run-unload-check.sh gives it a virtual one).
//
// Usage: VellotapUnloadCheck --vst3 <VELLOTAP.vst3> --record <request record> [--linger-ms <ms>]

#include "tools/plugin-host/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

TEST (UnloadCheck, TheInstanceGoesWithItsFetchInFlight)
{
    const juce::File record (PluginHost::argument ("--record"));
    ASSERT_NE (record, juce::File()) << "pass --record <the stand-in server's request record>";

    juce::String error;
    auto instance = PluginHost::load (PluginHost::Format::vst3, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << "could not load the VST3: " << error;

    auto* editor = instance->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr) << "the plug-in made no editor";

    // In a window of the host's, as a host shows it: once the view is attached
    // the plug-in runs its messages on this thread, through the host's run loop.
    juce::Component window;
    window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);

    // The launch message starts the fetch; the server records the request and
    // then holds its reply back.
    const bool asked =
        PluginHost::pumpUntil ([&record] { return record.loadFileAsString().contains ("/api/announcements"); }, 20000);

    window.removeChildComponent (editor);
    instance->editorBeingDeleted (editor);
    delete editor;
    window.removeFromDesktop();
    ASSERT_TRUE (asked) << "the plug-in never asked the server for its announcements";

    const auto start = std::chrono::steady_clock::now();
    instance.reset();
    std::cout << "instance deleted with its fetch in flight in "
              << std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() << " ms"
              << std::endl;

    const auto moduleName = PluginHost::bundleFor (PluginHost::Format::vst3).getFileNameWithoutExtension();
    const auto lingerMs = PluginHost::argument ("--linger-ms").getIntValue();

    PluginHost::whenUnloaded (
        [moduleName, lingerMs] (double shutDownMs)
        {
            std::cout << "module unloaded in " << shutDownMs << " ms" << std::endl;

            // A module with unique symbols (a debug build's, for one) is never
            // unmapped, so a thread left inside it would not crash: say so
            // rather than pass quietly.
            if (juce::File ("/proc/self/maps").loadFileAsString().contains (moduleName))
                std::cout << "note: the module's code is still mapped after unloading; this build cannot show a "
                             "thread running on in unloaded code"
                          << std::endl;

            std::this_thread::sleep_for (std::chrono::milliseconds (lingerMs));
        });
}
