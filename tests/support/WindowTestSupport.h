#pragma once

#include "support/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Shows a component in a window of its own for as long as it lives. Declare it after the
// component: on leaving the scope it runs every queued message and takes the window down while
// the component still exists, so no queued call can land on a deleted window or component.
class WindowOnDesktop
{
public:
    explicit WindowOnDesktop (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
        component.toFront (true);
        dispatchPendingMessages();   // let the window system settle
    }

    ~WindowOnDesktop()
    {
        EXPECT_TRUE (dispatchPendingMessages()) << "messages kept coming before the window closed";
        component.removeFromDesktop();
        EXPECT_TRUE (dispatchPendingMessages()) << "messages kept coming after the window closed";
    }

    WindowOnDesktop (const WindowOnDesktop&) = delete;
    WindowOnDesktop& operator= (const WindowOnDesktop&) = delete;

private:
    juce::Component& component;
};

// A press and release of the left button at a point of the window (physical window pixels),
// delivered as the window system delivers them: through the peer, hit-testing the whole tree.
inline void clickInWindow (juce::Component& window, juce::Point<float> from, juce::Point<float> to)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    static juce::int64 time = juce::Time::currentTimeMillis();
    const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 50;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    send (from, {});
    send (from, left);
    if (from != to)
    {
        send ((from + to) * 0.5f, left);
        send (to, left);
    }
    send (to, {});
    // Far away, so the next click starts afresh and is not taken for a double click.
    time += 1000;
    dispatchPendingMessages();
}

inline void clickInWindow (juce::Component& window, juce::Point<float> at)
{
    clickInWindow (window, at, at);
}
