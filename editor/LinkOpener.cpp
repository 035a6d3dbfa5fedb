#include "editor/LinkOpener.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

extern char** environ;

namespace LinkOpener
{
bool isWebAddress (const juce::String& address)
{
    for (const auto* scheme : { "http://", "https://" })
        if (address.startsWithIgnoreCase (scheme) && address.length() > juce::String (scheme).length())
            return true;

    return false;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Every file the opener name may stand for, in PATH order, worked out before
// the fork: between fork and exec the child may only make async-signal-safe
// calls, and a PATH search that allocates is not one.
std::vector<std::string> candidatePaths (const juce::String& program)
{
    std::vector<std::string> paths;

    if (program.containsChar ('/'))
    {
        paths.push_back (program.toStdString());
        return paths;
    }

    auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (auto directory : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (directory.isEmpty())
            directory = ".";

        paths.push_back ((directory + "/" + program).toStdString());
    }

    return paths;
}

bool writeAll (int fd, const void* data, size_t size)
{
    return ::write (fd, data, size) == (ssize_t) size;
}
} // namespace

bool openWith (const juce::String& openerProgram, const juce::String& address)
{
    if (! isWebAddress (address) || openerProgram.isEmpty())
        return false;

    const auto paths = candidatePaths (openerProgram);
    const auto programName = openerProgram.toStdString();
    const auto argument = address.toStdString();
    char* const arguments[] = { const_cast<char*> (programName.c_str()), const_cast<char*> (argument.c_str()),
                                nullptr };

    // The grandchild reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent reads nothing.
    int status[2];

    if (::pipe2 (status, O_CLOEXEC) != 0)
        return false;

    const auto child = ::fork();

    if (child < 0)
    {
        ::close (status[0]);
        ::close (status[1]);
        return false;
    }

    if (child == 0)
    {
        // The intermediate child exits at once, so the opener is adopted by the
        // system's reaper rather than left as the host's child. Only _exit here:
        // exit would run the host's atexit handlers and flush its buffers.
        ::close (status[0]);
        const auto grandchild = ::fork();

        if (grandchild < 0)
        {
            const int error = errno;
            writeAll (status[1], &error, sizeof (error));
            ::_exit (127);
        }

        if (grandchild > 0)
            ::_exit (0);

        ::setsid();
        int error = ENOENT;

        for (const auto& path : paths)
        {
            ::execve (path.c_str(), arguments, environ);

            // Keep the most telling reason, as execvp does.
            if (errno != ENOENT && errno != ENOTDIR)
                error = errno;
        }

        writeAll (status[1], &error, sizeof (error));
        ::_exit (127);
    }

    ::close (status[1]);

    int childStatus = 0;
    while (::waitpid (child, &childStatus, 0) < 0 && errno == EINTR)
    {
    }

    int error = 0;
    ssize_t got = 0;
    while ((got = ::read (status[0], &error, sizeof (error))) < 0 && errno == EINTR)
    {
    }

    ::close (status[0]);
    return got == 0;
}
#else
bool openWith (const juce::String&, const juce::String& address)
{
    // Elsewhere the framework starts the browser without a shell.
    return isWebAddress (address) && juce::URL (address).launchInDefaultBrowser();
}
#endif

bool openInBrowser (const juce::String& address)
{
    return openWith ("xdg-open", address);
}
} // namespace LinkOpener
