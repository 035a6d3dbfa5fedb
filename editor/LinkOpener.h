#pragma once

#include <juce_core/juce_core.h>

// Opens web addresses in the desktop's browser without a shell: the address
// reaches the opener program as one argument, so quotes, "$(...)" and
// back-quotes inside it are only characters of the address.
namespace LinkOpener
{
// True for an http or https address with something after the scheme.
bool isWebAddress (const juce::String& address);

// Starts the desktop opener ("xdg-open", found on PATH) with the address and
// returns whether it was started. Anything but an http or https address is
// refused. The opener runs detached: nothing waits for it, and no process of it
// is left for the host to reap.
bool openInBrowser (const juce::String& address);

// The same with another opener program, a name looked up on PATH or a path.
bool openWith (const juce::String& openerProgram, const juce::String& address);
} // namespace LinkOpener
