#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's mascot, drawn with vector shapes in a 320 x 320 design space so it stays sharp
// at every zoom. Message thread only; no state.

// Maps the design space onto the target (a target that is not square stretches the drawing).
void drawMascot (juce::Graphics& g, juce::Rectangle<float> target);

// The mascot in the largest centred square of the area, over a soft cyan glow and a dark disc
// offset by the given amounts.
void drawMascotAvatar (juce::Graphics& g, juce::Rectangle<float> area, float discOffsetX, float discOffsetY);

// A tilted key-cap card centred on (centreX, centreY), in design units.
void drawMascotCard (juce::Graphics& g, float centreX, float centreY);

// A rounded eye panel with a vertical gradient and a bar glyph, or a plus when asked; design units.
void drawMascotEyePanel (juce::Graphics& g, juce::Rectangle<float> panel, juce::Colour top,
                         juce::Colour bottom, bool plus);
