/*
 * Draws the mascot as vector shapes in a 320-unit design square. drawMascot scales that square
 * onto a target rectangle and fills a gradient face disc. It then clips to the inner face for a
 * seeded star field and a soft gloss. Next it strokes the rings, two curves, two tilted cards and
 * two eye panels, in that order, so each later shape covers the earlier ones. drawMascotAvatar
 * centres a square in an area, lays a glow and an offset dark disc under it, and calls drawMascot.
 */
#include "ui/Mascot.h"

#include "ui/Doodles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    // All coordinates below are in this square; drawMascot maps 0..320 on each axis onto the
    // target.
    constexpr float designSize = 320.0f;
    constexpr int starCount = 17;

    // Fills a rounded bar of the given size centred on centre; the eye glyph uses it twice with
    // width and height swapped to form a plus.
    void fillCentredRoundedBar (juce::Graphics& g, juce::Point<float> centre, float width, float height, float corner)
    {
        g.fillRoundedRectangle (centre.x - width / 2.0f, centre.y - height / 2.0f, width, height, corner);
    }

    // The face's star field: a fixed seed, so every call draws the same constellation.
    void drawStars (juce::Graphics& g)
    {
        juce::Random random (7);
        std::array<juce::Point<float>, starCount> stars;
        // Rejection sampling keeps a candidate only when it lies within the circle around
        // (160,160) and inside the 30..290 box, so the loop runs until exactly starCount stars are
        // kept. y is drawn before x; swapping the two draws, or adding any draw before them, moves
        // every star.
        for (int accepted = 0; accepted < starCount;)
        {
            const auto y = random.nextFloat() * designSize;
            const auto x = random.nextFloat() * designSize;
            if (std::hypot (x - 160.0f, y - 160.0f) < 135.88f && x > 30.0f && x < 290.0f && y > 30.0f && y < 290.0f)
                stars[(size_t) accepted++] = { x, y };
        }

        g.setColour (juce::Colour ((juce::uint8) 0x78, (juce::uint8) 0xc8, (juce::uint8) 0xff, (juce::uint8) 84));
        // The same generator then picks two partners per star, so the links repeat as the stars
        // do; a pick equal to the star itself draws nothing, leaving that star with fewer links.
        for (int i = 0; i < starCount; ++i)
            for (int line = 0; line < 2; ++line)
            {
                const auto j = random.nextInt (starCount);
                if (j != i)
                    g.drawLine (juce::Line<float> (stars[(size_t) i], stars[(size_t) j]), 1.0f);
            }

        const auto& palette = doodleConnectorPalette();
        // Dots come after the links so they sit on top; each colour comes from the first five
        // palette entries, picked by the same generator.
        for (const auto& star : stars)
        {
            const auto dot = juce::Rectangle<float> (6.0f, 6.0f).withCentre (star);
            g.setColour (palette[(size_t) random.nextInt (5)]);
            g.fillEllipse (dot);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
            g.drawEllipse (dot, 1.0f);
        }
    }
}

void drawMascot (juce::Graphics& g, juce::Rectangle<float> target)
{
    // The save state undoes the transform on return, so the caller's graphics context is unchanged
    // afterwards.
    juce::Graphics::ScopedSaveState state (g);
    // Scale first, then translate: design (160,160) in a 64 x 64 target at (10,10) lands at 160 x
    // 0.2 + 10 = (42,42).
    g.addTransform (juce::AffineTransform::scale (target.getWidth() / designSize, target.getHeight() / designSize)
                        .translated (target.getX(), target.getY()));

    // Radial gradient centred up and left of the disc's middle, so the face is lightest there.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b6091), 130.0f, 118.0f,
                                             juce::Colour (0xff38404e), 160.0f, 310.1f, true));
    g.fillEllipse (2.0f, 2.0f, 316.0f, 316.0f);

    {
        // The clip to the inner face lasts only for this block, so the stars and gloss stop at the
        // face while the rings drawn after it are not cut.
        juce::Graphics::ScopedSaveState inside (g);
        juce::Path face;
        face.addEllipse (8.0f, 8.0f, 304.0f, 304.0f);
        g.reduceClipRegion (face);

        drawStars (g);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 31), 112.0f, 96.0f,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), 254.2f, 96.0f, true));
        // Filling the whole square is enough because the clip trims the gloss to the face.
        g.fillRect (0.0f, 0.0f, designSize, designSize);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4fd1ff), 40.0f, 40.0f,
                                             juce::Colour (0xffffc925), 280.0f, 280.0f, false));
    // The ring comes after the clipped block, so its 12-unit stroke covers the edge where stars
    // and links are cut off.
    g.drawEllipse (8.0f, 8.0f, 304.0f, 304.0f, 12.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
    g.drawEllipse (2.0f, 2.0f, 316.0f, 316.0f, 2.2f);
    g.drawEllipse (14.5f, 14.5f, 291.0f, 291.0f, 1.4f);

    juce::Path strokes;
    strokes.startNewSubPath (47.0f, 146.0f);
    strokes.cubicTo (47.0f, 170.0f, 58.0f, 192.0f, 76.0f, 208.0f);
    strokes.startNewSubPath (132.0f, 248.0f);
    strokes.cubicTo (175.0f, 272.0f, 225.0f, 256.0f, 249.0f, 220.0f);
    g.setColour (juce::Colour (0xffaae1ff));
    g.strokePath (strokes, juce::PathStrokeType (12.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    drawMascotCard (g, 75.0f, 210.0f);
    drawMascotCard (g, 111.0f, 231.0f);

    // The left panel shows a bar, the right one a plus.
    drawMascotEyePanel (g, { 68.0f, 73.0f, 66.0f, 92.0f }, juce::Colour (0xff3e96c4), juce::Colour (0xff2a6c98), false);
    drawMascotEyePanel (g, { 183.0f, 73.0f, 68.0f, 92.0f }, juce::Colour (0xffffc428), juce::Colour (0xfff6a000), true);
}

void drawMascotCard (juce::Graphics& g, float centreX, float centreY)
{
    // A separate save state keeps the rotation to this card only; rotating about the card's centre
    // keeps that centre where it was asked to be.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (0.4886922f, centreX, centreY));

    // Three layers from outside in: a dark border 3.5 units wider than the face on each side, the
    // face, and a white strip 2 units below the face's top.
    g.setColour (juce::Colour (0xff121828));
    g.fillRoundedRectangle (centreX - 26.0f, centreY - 21.5f, 52.0f, 43.0f, 7.0f);
    g.setColour (juce::Colour (0xffe2ecf8));
    g.fillRoundedRectangle (centreX - 22.5f, centreY - 18.0f, 45.0f, 36.0f, 4.5f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (centreX - 20.5f, centreY - 16.0f, 41.0f, 7.5f, 3.0f);
}

void drawMascotEyePanel (juce::Graphics& g, juce::Rectangle<float> panel, juce::Colour top,
                         juce::Colour bottom, bool plus)
{
    const auto x = panel.getX();
    const auto y = panel.getY();

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (panel, 15.0f);

    // The inset is 5 on each side; the max keeps width and height at zero, not negative, for
    // panels under 10 units.
    const juce::Rectangle<float> inner (x + 5.0f, y + 5.0f, std::max (0.0f, panel.getWidth() - 10.0f),
                                        std::max (0.0f, panel.getHeight() - 10.0f));
    g.setGradientFill (juce::ColourGradient::vertical (top, inner.getY(), bottom, inner.getBottom()));
    g.fillRoundedRectangle (inner, 11.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 71));
    // Highlight strip: for the 66 x 92 left panel the inner area is 56 x 82, so the strip is 44
    // wide and min(74, 9) = 9 tall; any inner height of 17 or more hits the 9 cap.
    g.fillRoundedRectangle (x + 11.0f, y + 9.0f, std::max (0.0f, inner.getWidth() - 12.0f),
                            std::min (std::max (0.0f, inner.getHeight() - 8.0f), 9.0f), 4.0f);

    // The glyph sits 3 units below the panel centre, and its bars are 38 long whatever the panel
    // size.
    const juce::Point<float> glyphCentre (x + panel.getWidth() / 2.0f, y + panel.getHeight() / 2.0f + 3.0f);
    g.setColour (juce::Colour (0xff0e0e12));
    fillCentredRoundedBar (g, glyphCentre, 6.4f, 38.0f, 3.0f);
    if (plus)
        fillCentredRoundedBar (g, glyphCentre, 38.0f, 6.4f, 3.0f);
}

void drawMascotAvatar (juce::Graphics& g, juce::Rectangle<float> area, float discOffsetX, float discOffsetY)
{
    // s is the side of the largest centred square; for a 200 x 120 area it is 120, and the square
    // starts 40 in from the left.
    const auto s = std::min (area.getWidth(), area.getHeight());
    const juce::Rectangle<float> square (area.getX() + (area.getWidth() - s) / 2.0f,
                                         area.getY() + (area.getHeight() - s) / 2.0f, s, s);

    // The glow reaches e = 0.1 s past each side, so its radius is 0.6 s. The gradient runs from
    // its centre to its left edge, holds full colour to 0.8 of that radius (0.48 s), then fades to
    // clear: with s = 100, solid to 48 and clear at 60.
    const auto e = 0.1f * s;
    const auto G = std::max (0.0f, s + 2.0f * e);
    const juce::Rectangle<float> glow (square.getX() - e, square.getY() - e, G, G);
    juce::ColourGradient glowFill (juce::Colour (0x6b4fd1ff), glow.getCentreX(), glow.getCentreY(),
                                   juce::Colour (0x004fd1ff), glow.getX(), glow.getCentreY(), true);
    glowFill.addColour (0.8, juce::Colour (0x6b4fd1ff));
    g.setGradientFill (glowFill);
    g.fillEllipse (glow);

    g.setColour (juce::Colour (0xff081226));
    // The dark disc is the square shifted by the offsets and drawn before the mascot, which covers
    // it except where the offsets push it out from under.
    g.fillEllipse (square.getX() + discOffsetX, square.getY() + discOffsetY, s, s);

    drawMascot (g, square);
}
