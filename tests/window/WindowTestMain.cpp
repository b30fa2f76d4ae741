#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <utility>

namespace
{
    // JUCE installs X error handlers only in standalone applications; without one, Xlib's
    // default handler ends the process on the first harmless error (a window already gone).
    // Each kind is reported once: the window system repeats harmless lookups many times.
    int reportXError (Display*, XErrorEvent* event)
    {
        static std::set<std::pair<int, int>> seen;
        if (seen.insert ({ (int) event->error_code, (int) event->request_code }).second)
            std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
        return 0;
    }
}

// The editor in real windows on a virtual X server (run through xvfb-run).
int main (int argc, char** argv)
{
    XSetErrorHandler (reportXError);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
