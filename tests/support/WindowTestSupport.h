#pragma once

#include "support/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component on the desktop in a window of its own and lets the window system settle.
inline void openInWindow (juce::Component& component)
{
    component.addToDesktop (0);
    component.setVisible (true);
    component.toFront (true);
    dispatchPendingMessages();
}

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
