/*
 * Starts programs as child processes, captures their combined output and reduces the outcome to a
 * bool. The namespace functions build an unshare command line and hand it to runProgram(), so one
 * exit-code rule decides the result throughout.
 */
#include "PrivateMountNamespace.h"

bool runProgram (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        output = "could not start " + command.joinIntoString (" ");
        return false;
    }

    // Reading comes first: it lasts until the child closes its output, so a full pipe cannot block
    // the child. The 60 s limit covers just the exit after that.
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return process.getExitCode() == 0;
}

bool privateMountNamespacesPermitted (juce::String& why)
{
    return runProgram ({ "unshare", "--mount", "true" }, why);
}

bool runInPrivateMountNamespace (const std::vector<BindMount>& mounts, const juce::StringArray& command,
                                 juce::String& output)
{
    // The script is fixed; the paths and the command reach it as arguments,
    // never as shell text.
    juce::StringArray line { "unshare",
                             "--mount",
                             "--propagation",
                             "private",
                             "--",
                             "/bin/sh",
                             "-c",
                             "while [ \"$1\" != -- ]; do mount --bind \"$1\" \"$2\" || exit 97; shift 2; done; "
                             "shift; exec \"$@\"",
                             "sh" };

    for (const auto& mount : mounts)
        line.addArray ({ mount.replacement.getFullPathName(), mount.systemFile });

    // Ends the pairs. With arguments "R S -- prog", the loop mounts R over S, stops at the marker,
    // and exec makes prog's exit code the result.
    line.add ("--");
    line.addArray (command);
    return runProgram (line, output);
}
