#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A 0 to 12 dB gain-reduction bar. It polls its value source every 33 ms and eases the shown
// value towards it with a damped spring. Vertical bars rise from the bottom and are coloured
// by level; horizontal bars grow from the left in amber. No number, no mouse input.
// Message thread only.
class GainReductionMeter : public juce::Component, public juce::Timer
{
public:
    static constexpr int tickIntervalMs = 33;
    static constexpr float maximumDb = 12.0f;

    GainReductionMeter();
    ~GainReductionMeter() override;

    // Returns the gain reduction to show, in positive dB; an empty source counts as 0.
    std::function<float()> valueSource;

    void setHorizontal (bool shouldBeHorizontal);
    bool isHorizontal() const noexcept { return horizontal; }

    float getShownDb() const noexcept { return shownDb; }
    float getVelocity() const noexcept { return velocity; }

    // The vertical bar's colour for a shown value: green below 3 dB, amber below 6, else red.
    static juce::Colour barColour (float shownDecibels);

    void paint (juce::Graphics& g) override;

    // One spring step towards the source's clamped value, then a repaint.
    void timerCallback() override;

private:
    float shownDb = 0.0f;
    float velocity = 0.0f;
    bool horizontal = false;

    float target() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeter)
};
