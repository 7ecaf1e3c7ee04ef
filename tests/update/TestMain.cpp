// The update tests need the message thread: change messages are delivered by the message loop,
// which the tests run themselves on the main thread.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
