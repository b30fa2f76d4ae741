#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Running the message loop from a test: it also serves the timers and the window system's events.

// The message loop's own step, which every JUCE build on Linux has; runDispatchLoopUntil is
// compiled out where modal loops are off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// Delivers every message already posted (asynchronous callbacks, command messages) and what
// those post in turn; true when the queue was left empty, false if it never emptied.
inline bool dispatchPendingMessages()
{
    for (int i = 0; i < 10000; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return true;
    return false;
}

// Runs the message loop for a while.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

// Runs the message loop until the condition holds or the time is up, so a loaded machine
// only makes the test slower, never wrong; true when the condition held.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}
