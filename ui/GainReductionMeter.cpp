#include "ui/GainReductionMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float stiffness = 0.35f;
    constexpr float damping = 0.72f;
    constexpr float outlineThickness = 2.0f;
}

GainReductionMeter::GainReductionMeter()
{
    startTimer (tickIntervalMs);
}

GainReductionMeter::~GainReductionMeter()
{
    // No tick may run against a source that is being torn down.
    stopTimer();
}

void GainReductionMeter::setHorizontal (bool shouldBeHorizontal)
{
    horizontal = shouldBeHorizontal;
    repaint();
}

juce::Colour GainReductionMeter::barColour (float shownDecibels)
{
    if (shownDecibels < 3.0f)
        return juce::Colour (0.33f, 0.85f, 0.90f, 1.0f);
    if (shownDecibels < 6.0f)
        return juce::Colour (0.14f, 0.95f, 0.95f, 1.0f);
    return juce::Colour (0.02f, 0.95f, 0.95f, 1.0f);
}

float GainReductionMeter::target() const
{
    if (valueSource == nullptr)
        return 0.0f;

    const auto value = valueSource();
    // A NaN would otherwise stick in the spring for good and blank the bar; treat it as none.
    if (std::isnan (value) || value < 0.0f)
        return 0.0f;
    return std::min (value, maximumDb);
}

void GainReductionMeter::timerCallback()
{
    velocity = ((target() - shownDb) * stiffness + velocity) * damping;
    shownDb = std::max (0.0f, shownDb + velocity);
    repaint();
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> whole (0.0f, 0.0f, w, h);

    g.setColour (juce::Colours::white);
    g.fillRect (whole);

    if (horizontal)
    {
        // Not capped: an overshoot past 12 dB is clipped by the component's edge.
        const auto length = std::max (0.0f, shownDb / maximumDb * w);
        g.setColour (juce::Colour (0xffffc925));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, length, h));
    }
    else
    {
        const auto bar = std::min (h, shownDb / maximumDb * h);
        g.setColour (barColour (shownDb));
        g.fillRect (juce::Rectangle<float> (0.0f, h - bar, w, bar));
    }

    g.setColour (juce::Colours::black);
    g.drawRect (whole, outlineThickness);
}
