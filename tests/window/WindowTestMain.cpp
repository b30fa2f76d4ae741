#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Last: Xlib's macros would clash with the headers above.
#include "support/XErrors.h"

// The editor in real windows on a virtual X server (run through xvfb-run).
int main (int argc, char** argv)
{
    installXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
