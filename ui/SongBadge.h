#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small amber card on the results page that sums up the song: the heading "SONG" over
// three lines the editor supplies. It lights up under the mouse; a click (a release without
// drag) runs onClick. Message thread only.
class SongBadge : public juce::Component
{
public:
    SongBadge();

    std::function<void()> onClick;

    // Always repaints, even when the texts are the ones already shown.
    void setLines (const juce::String& first, const juce::String& second, const juce::String& third);

    const juce::String& getLine1() const noexcept { return line1; }
    const juce::String& getLine2() const noexcept { return line2; }
    const juce::String& getLine3() const noexcept { return line3; }

    void paint (juce::Graphics& g) override;

    // The drawing behind paint, with the hover state given rather than asked of the desktop's
    // mouse sources, so both faces can be rendered off screen.
    void paintBadge (juce::Graphics& g, bool hovered) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    juce::String line1, line2, line3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongBadge)
};
