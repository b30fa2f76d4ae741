#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The seeded constellation behind the hero panels and the channel page: anchor points with
// clusters of coloured dots, faint spokes and soft curved connectors. A layer depends only on
// the seed and the area's size, and is generated once per (seed, whole-pixel size).

struct DoodleDot
{
    juce::Point<float> position;
    juce::Colour colour;
    int pointIndex = 0;
};

struct DoodleConnector
{
    juce::Point<float> from;
    juce::Point<float> control;
    juce::Point<float> to;
    juce::Colour colour;
    float alpha = 0.0f;
};

// Coordinates are relative to the top-left corner of the area drawn into.
struct DoodleLayer
{
    std::vector<juce::Point<float>> points;
    std::vector<DoodleDot> dots;
    std::vector<DoodleConnector> connectors;
};

constexpr int doodlePointCount = 13;
constexpr int doodleConnectorCount = 120;

const std::array<juce::Colour, 12>& doodleDotPalette();

// Shared with the mascot's star dots.
const std::array<juce::Colour, 5>& doodleConnectorPalette();

// A fresh layer for an area of the given size; the same seed and size always give the same one.
DoodleLayer generateDoodleLayer (int seed, float width, float height);

// The cached layer for the seed and the area's size truncated to whole pixels, generated from
// the first area seen with that key. Message thread only.
const DoodleLayer& cachedDoodleLayer (int seed, float width, float height);

// Draws the cached layer at the area's top-left corner with every alpha scaled by intensity.
// Nothing is clipped; the caller's clip decides what shows.
void drawDoodleBackground (juce::Graphics& g, juce::Rectangle<float> area, int seed, float intensity);
