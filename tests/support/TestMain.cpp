#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One framework initialiser for the whole run: timers, async updaters and
// component locking all expect a message manager to exist.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
