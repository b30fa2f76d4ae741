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

// One mouse event at a point of the window (physical window pixels), delivered as the window
// system delivers it: through the peer, hit-testing the whole tree. Each comes 50 ms after the
// one before.
inline void sendMouseEventToWindow (juce::ComponentPeer& peer, juce::Point<float> at, juce::ModifierKeys mods,
                                    juce::int64 pauseBeforeMs = 50)
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += pauseBeforeMs;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

// A press and release of the left button at a point of the window.
inline void clickInWindow (juce::Component& window, juce::Point<float> from, juce::Point<float> to)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    // Far from the last click, so that this one starts afresh and is not taken for a double click.
    const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys mods) { sendMouseEventToWindow (*peer, at, mods); };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    sendMouseEventToWindow (*peer, from, {}, 1000);
    send (from, left);
    if (from != to)
    {
        send ((from + to) * 0.5f, left);
        send (to, left);
    }
    send (to, {});
    dispatchPendingMessages();
}

// The pointer moved to a point of the window with no button down. The real pointer is put there
// too, since JUCE's hover timers (tooltips) ask the window system where it is; the move itself
// goes through the peer, because Xlib may hold the server's motion event back from the message
// loop.
inline void hoverInWindow (juce::Component& window, juce::Point<float> at)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (window.localPointToGlobal (at));
    sendMouseEventToWindow (*peer, at, {});
    dispatchPendingMessages();
}

inline void clickInWindow (juce::Component& window, juce::Point<float> at)
{
    clickInWindow (window, at, at);
}
