#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's comic vocabulary: two embedded typefaces with their font factories, the named
// colours and the free drawing functions every page, panel and look-and-feel paints with.
// Message thread only; nothing here keeps state apart from the typeface statics.

// Archivo Black at size x 1.18 with the given extra kerning; without the embedded typeface,
// the bold default typeface at the same height and no kerning.
juce::Font makeDisplayFont (float size, float kerning);

// The default sans-serif typeface, bold, at size x 1.18.
juce::Font makePlainFont (float size);

juce::Colour accentColour();
juce::Colour creamColour();

// Base and ray colour of a controls panel's backdrop: 0 strip (amber), 1 bus (blue),
// 2 master (green). Any other type leaves both untouched.
void controlsSunburstColours (int type, juce::Colour& base, juce::Colour& rays);

// Rays of rayAngle degrees, every other one filled, the first starting at rayAngle measured
// clockwise from straight up, over a filled background; clipped to the area.
void drawSunburst (juce::Graphics& g, juce::Rectangle<float> area, float centreX, float centreY,
                   juce::Colour background, juce::Colour rays, float rayAngle);

// Text with a black outline of the given radius (diamond-ish neighbourhood), an optional
// black drop shadow, and the coloured text on top.
void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       const juce::Font& font, juce::Colour colour, int outlineRadius,
                       juce::Justification justification, bool dropShadow);

// White rounded panel with a black outline and an offset black shadow.
void drawComicPanel (juce::Graphics& g, juce::Rectangle<int> area);

// Black-rimmed white bubble with a tail below the area at tailOffset, a display-font title
// (shrunk to fit one line) and a body of at most three unsqueezed lines.
void drawSpeechBubble (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                       const juce::String& body, float titleSize, float bodySize, int tailOffset);

// The large framed panel: dark-blue sunburst around the focus (fractions of the area), a
// vignette, the seeded doodle layer and a black rounded frame.
void drawHeroPanel (juce::Graphics& g, juce::Rectangle<float> area, float focusX, float focusY,
                    int doodleSeed, float doodleIntensity);

// A controls panel's backdrop: 28 wedges in the type's palette, a 3-pixel black frame and a
// translucent white face; nothing is drawn outside the area.
void drawControlsSunburst (juce::Graphics& g, juce::Rectangle<int> area, int type);

// The pieces behind the font factories, open so the fallbacks can be exercised with a typeface
// that is absent.
namespace comic
{
    // A typeface from font file data; null when the data cannot be opened or its outlines
    // are missing (a cut-short file), so that the fonts fall back instead of drawing nothing.
    juce::Typeface::Ptr typefaceFromData (const void* data, size_t size);

    // The embedded typefaces, created once on first use from typefaceFromData.
    juce::Typeface::Ptr displayTypeface();
    juce::Typeface::Ptr bodyTypeface();

    juce::Font displayFontFrom (const juce::Typeface::Ptr& face, float size, float kerning);
    juce::Font bodyFontFrom (const juce::Typeface::Ptr& face, float size);
}
