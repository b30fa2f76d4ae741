#pragma once

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <utility>

// JUCE installs X error handlers only in standalone applications; in a console test program
// Xlib's default handler would end the process on the first harmless error (a window already
// gone). Call before JUCE opens the display. Each kind of error is reported once, as the window
// system repeats harmless lookups many times.
inline void installXErrorHandler()
{
    XSetErrorHandler ([] (::Display*, XErrorEvent* event)
    {
        static std::set<std::pair<int, int>> seen;
        if (seen.insert ({ (int) event->error_code, (int) event->request_code }).second)
            std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
        return 0;
    });
}
