/*
 * Builds the editor's fonts and paints its comic shapes. Embedded font data is checked twice
 * before use: first by the FreeType probe in fontBackEndCanOpen on Linux, then by a real glyph
 * outline in drawsPlainLetter. A face that fails either check yields null, and the font factories
 * then fall back to the bold default typeface. The typefaces are function-local statics, so the
 * checks run once per process and a failed face stays null. The drawing functions that clip wrap
 * their work in a ScopedSaveState, which hands the caller's graphics state back unchanged;
 * drawHeroPanel layers drawSunburst and the doodle layer under its own frame.
 */
#include "ui/ComicDrawing.h"

#include "ui/Doodles.h"

#include "BinaryData.h"

#if JUCE_LINUX
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

#include <algorithm>
#include <cmath>

namespace
{
    // Legacy font heights run small next to the artwork; every factory scales the asked size.
    constexpr float fontHeightFactor = 1.18f;
    // Only the embedded body face gets this larger factor. The body fallback uses
    // fontHeightFactor, so bodySize 10 gives a height of 16.2 with the face and 11.8 without it.
    constexpr float bodyFontHeightFactor = 1.62f;

    // JUCE 7's Linux typeface goes on to read a face that FreeType could not open, and takes
    // the first charmap of a face without one: either crashes, so such data must not reach it.
    bool fontBackEndCanOpen (const void* data, size_t size)
    {
       #if JUCE_LINUX
        // A library is set up on each call and torn down before returning, so nothing from
        // FreeType outlives the check. If setting it up fails, the data counts as unopenable.
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;
        FT_Face face = nullptr;
        const auto opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;
        // num_charmaps is read only on a face that opened. A face that opened but has no charmap
        // is still closed, and rejected.
        const auto usable = opened && face->num_charmaps > 0;
        if (opened)
            FT_Done_Face (face);
        FT_Done_FreeType (library);
        return usable;
       #else
        juce::ignoreUnused (data, size);
        return true;
       #endif
    }

    // Font data cut short in its glyph table still opens with its family name, but every
    // outline comes out empty and its text would be invisible.
    bool drawsPlainLetter (juce::Typeface& face)
    {
        juce::Path outline;
        // Only the glyph 'A' is probed. The face is rejected if the call fails or the path comes
        // back empty.
        return face.getOutlineForGlyph ('A', outline) && ! outline.isEmpty();
    }

    // Degrees clockwise from straight up, at a radius that reaches past any panel.
    juce::Point<float> rayPoint (float centreX, float centreY, float degrees)
    {
        // With these values, 0 degrees gives (centreX, centreY - 2400) and 90 degrees gives
        // (centreX + 2400, centreY). Because y points down on screen, angles grow clockwise.
        constexpr float radiansPerDegree = 0.01745329f;
        constexpr float reach = 2400.0f;
        const auto radians = degrees * radiansPerDegree;
        return { centreX + std::sin (radians) * reach, centreY - std::cos (radians) * reach };
    }

    void fillTriangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path triangle;
        triangle.addTriangle (a, b, c);
        g.fillPath (triangle);
    }
}

namespace comic
{
    juce::Typeface::Ptr typefaceFromData (const void* data, size_t size)
    {
        // The cheap checks run first. The FreeType probe runs before JUCE ever receives the data,
        // because JUCE's own loader is the code the probe protects.
        if (data == nullptr || size == 0 || ! fontBackEndCanOpen (data, size))
            return nullptr;
        auto face = juce::Typeface::createSystemTypefaceFor (data, size);
        // createSystemTypefaceFor can itself return null; that case falls back exactly like a
        // failed glyph probe.
        if (face == nullptr || ! drawsPlainLetter (*face))
            return nullptr;
        return face;
    }

    juce::Typeface::Ptr displayTypeface()
    {
        // typefaceFromData runs on the first call only, and a null result is kept rather than
        // tried again.
        static const juce::Typeface::Ptr face = typefaceFromData (QuillonBinaryData::ArchivoBlackRegular_ttf,
                                                                  (size_t) QuillonBinaryData::ArchivoBlackRegular_ttfSize);
        return face;
    }

    juce::Typeface::Ptr bodyTypeface()
    {
        static const juce::Typeface::Ptr face = typefaceFromData (QuillonBinaryData::Baloo2Bold_ttf,
                                                                  (size_t) QuillonBinaryData::Baloo2Bold_ttfSize);
        return face;
    }

    juce::Font displayFontFrom (const juce::Typeface::Ptr& face, float size, float kerning)
    {
        const auto height = size * fontHeightFactor;
        // Never embolden a font built on the embedded face: a style change makes the framework
        // drop the face and look the family up by name.
        if (face != nullptr)
            return juce::Font (face).withHeight (height).withExtraKerningFactor (kerning);
        // The fallback ignores kerning. Emboldening is fine here because there is no embedded face
        // to lose.
        return juce::Font (height, juce::Font::plain).boldened();
    }

    juce::Font bodyFontFrom (const juce::Typeface::Ptr& face, float size)
    {
        if (face != nullptr)
            return juce::Font (face).withHeight (size * bodyFontHeightFactor);
        return juce::Font (size * fontHeightFactor, juce::Font::plain).boldened();
    }
}

juce::Font makeDisplayFont (float size, float kerning)
{
    return comic::displayFontFrom (comic::displayTypeface(), size, kerning);
}

juce::Font makePlainFont (float size)
{
    // This never touches the embedded faces, so it works even when both of them failed to load.
    juce::Font font (size * fontHeightFactor, juce::Font::plain);
    font.setBold (true);
    return font;
}

juce::Colour accentColour()  { return juce::Colour (0xffffc800); }
juce::Colour creamColour()   { return juce::Colour (0xfff6e7bd); }

void controlsSunburstColours (int type, juce::Colour& base, juce::Colour& rays)
{
    switch (type)
    {
        case 0: base = juce::Colour (0xffffc925); rays = juce::Colour (0xffff8c00); break;
        case 1: base = juce::Colour (0xff1e40af); rays = juce::Colour (0xff3b82f6); break;
        case 2: base = juce::Colour (0xff065f46); rays = juce::Colour (0xff059669); break;
        default: break;
    }
}

void drawSunburst (juce::Graphics& g, juce::Rectangle<float> area, float centreX, float centreY,
                   juce::Colour background, juce::Colour rays, float rayAngle)
{
    juce::Graphics::ScopedSaveState state (g);
    // The clip is rounded to whole pixels, while the background fills the exact float rectangle.
    g.reduceClipRegion (area.toNearestInt());

    g.setColour (background);
    g.fillRect (area);
    g.setColour (rays);

    // A non-positive angle would never reach 360; it draws the background only.
    if (rayAngle >= 360.0f || ! (rayAngle > 0.0f))
        return;

    const juce::Point<float> centre (centreX, centreY);
    // Rays start at rayAngle and step by twice their width, leaving equal gaps. With 7.5 the
    // wedges run 7.5 to 15, 22.5 to 30, and so on up to 352.5 to 360, 24 in all, and 0 to 7.5
    // stays background. The test above also stops a NaN angle here.
    for (float a = rayAngle; a < 360.0f; a += 2.0f * rayAngle)
        fillTriangle (g, centre, rayPoint (centreX, centreY, a), rayPoint (centreX, centreY, a + rayAngle));
}

void drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       const juce::Font& font, juce::Colour colour, int outlineRadius,
                       juce::Justification justification, bool dropShadow)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    // Every pass draws the same text in the same w x h box, only shifted, so the shadow, outline
    // and face line up. Text that does not fit ends in an ellipsis.
    const auto drawAt = [&] (float px, float py)
    {
        g.drawText (text, juce::Rectangle<float> (px, py, w, h), justification, true);
    };

    g.setFont (font);
    g.setColour (juce::Colours::black);

    const auto r = outlineRadius;
    // The shadow goes down first so the outline covers its inner part. It sits one pixel beyond
    // the outline's reach.
    if (dropShadow)
        drawAt (x + (float) r + 1.0f, y + (float) r + 1.0f);

    // This covers the offsets in the (2r+1)-square whose |dx|+|dy| is at most r+1, except the
    // centre. For r = 2 that is 25 cells minus four corners and the centre, giving 20 black
    // copies. r = 0 gives no outline at all.
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
        {
            if ((dx == 0 && dy == 0) || std::abs (dx) + std::abs (dy) > r + 1)
                continue;
            drawAt (x + (float) dx, y + (float) dy);
        }

    g.setColour (colour);
    drawAt (x, y);
}

void drawComicPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();

    g.setColour (juce::Colours::black);
    // The shadow at offset (2, 3) is filled first and the white face over it, so only a
    // lower-right sliver of shadow shows.
    g.fillRoundedRectangle (x + 2.0f, y + 3.0f, w, h, 12.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (x, y, w, h, 12.0f);
    g.setColour (juce::Colours::black);
    // The rectangle is inset by half the 3-pixel stroke so the outline lies inside the area.
    // std::max keeps tiny areas from getting negative sizes.
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), 11.0f, 3.0f);
}

void drawSpeechBubble (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                       const juce::String& body, float titleSize, float bodySize, int tailOffset)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    const auto tx = x + (float) tailOffset + 9.0f;
    const auto b = y + h;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (x + 3.0f, y + 4.0f, w, h, 16.0f);
    // The black body and tail are filled first, then the white interior inset by 4 pixels and a
    // smaller white tail. This leaves a 4-pixel rim, and the black tail tip reaches 6 pixels below
    // the white one.
    g.fillRoundedRectangle (x, y, w, h, 16.0f);
    fillTriangle (g, { tx - 11.0f, b - 6.0f }, { tx + 11.0f, b - 6.0f }, { tx, b + 14.0f });

    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (x + 4.0f, y + 4.0f, std::max (0.0f, w - 8.0f), std::max (0.0f, h - 8.0f), 12.0f);
    fillTriangle (g, { tx - 7.0f, b - 7.0f }, { tx + 7.0f, b - 7.0f }, { tx, b + 8.0f });

    auto textArea = juce::Rectangle<int> (area.getX() + 10, area.getY() + 7,
                                          std::max (0, area.getWidth() - 20), std::max (0, area.getHeight() - 14));
    g.setColour (juce::Colours::black);

    if (title.isNotEmpty())
    {
        auto font = makeDisplayFont (titleSize, 0.0f);
        const auto titleWidth = font.getStringWidthFloat (title);
        // The title only ever shrinks. A 150-pixel-wide title in a 100-pixel row scales a height
        // of 20 to 20 x 100 / 150 = 13.3.
        if (titleWidth > (float) textArea.getWidth())
            font = font.withHeight (font.getHeight() * (float) textArea.getWidth() / titleWidth);

        g.setFont (font);
        // The row height comes from titleSize, not the shrunk font, so the body does not move when
        // a title shrinks.
        const auto titleRow = textArea.removeFromTop ((int) (titleSize * 1.5f));
        g.drawText (title, titleRow, juce::Justification::centred, false);
    }

    g.setFont (comic::bodyFontFrom (comic::bodyTypeface(), bodySize));
    // The body gets three lines at most with a minimum horizontal scale of 1.0, so long text is
    // cut short rather than squeezed.
    g.drawFittedText (body, textArea, juce::Justification::centred, 3, 1.0f);
}

void drawHeroPanel (juce::Graphics& g, juce::Rectangle<float> area, float focusX, float focusY,
                    int doodleSeed, float doodleIntensity)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path frame;
        frame.addRoundedRectangle (area, 14.0f);
        g.reduceClipRegion (frame);

        // The focus is given as fractions of the area. For example, focusX 0.5 and focusY 0.3 on a
        // 400 x 200 panel at the origin put the ray centre at (200, 60).
        drawSunburst (g, area, x + w * focusX, y + h * focusY,
                      juce::Colour (0xff0c1e3c), juce::Colour (0xff132d56), 7.5f);

        // The centre's y is scaled as a whole, which lifts the light spot a little above the
        // middle on panels that do not start at the top.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, x + w / 2.0f, (y + h / 2.0f) * 0.96f,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 107), x, y, true));
        // The radial gradient is transparent at the centre and reaches black at alpha 107 at the
        // distance to the area's top-left corner, which darkens the edges.
        g.fillRect (area);

        // The doodles are drawn inside this saved state so they share the rounded clip, since
        // drawDoodleBackground clips nothing itself.
        drawDoodleBackground (g, area, doodleSeed, doodleIntensity);
    }

    // The frame is drawn after the clip is restored, so the rounded corners do not cut its stroke.
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), 13.0f, 3.0f);
}

void drawControlsSunburst (juce::Graphics& g, juce::Rectangle<int> area, int type)
{
    auto base = juce::Colours::transparentBlack;
    auto rays = juce::Colours::transparentBlack;
    // Both colours start transparent, so an unknown type paints no visible wedges but still gets
    // the frame and face.
    controlsSunburstColours (type, base, rays);

    // The wedges reach 0.9 x the longer side from the centre, past the area's edges; keep them
    // inside the area so a backdrop never paints over its neighbours.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    g.setColour (base);
    g.fillRect (area);

    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const juce::Point<float> centre ((float) (area.getX() + w / 2), (float) (area.getY() + h / 2));
    // The half-diagonal is at most about 0.71 x the longer side, so a radius of 0.9 x the longer
    // side always covers the whole area.
    const auto radius = (float) std::max (w, h) * 0.9f;
    const auto wedgePoint = [&] (int i)
    {
        // Angles start at 0, pointing right, and turn towards +y, which is down on screen, in 28
        // steps of about 12.9 degrees. Wedge 27 closes at a full turn.
        const auto angle = (float) i / 28.0f * juce::MathConstants<float>::twoPi;
        return juce::Point<float> (centre.x + std::cos (angle) * radius, centre.y + std::sin (angle) * radius);
    };

    for (int i = 0; i < 28; ++i)
    {
        g.setColour ((i % 2) != 0 ? rays : base);
        fillTriangle (g, centre, wedgePoint (i), wedgePoint (i + 1));
    }

    g.setColour (juce::Colours::black);
    // A 3-pixel drawRect is drawn inward, so the face below starts exactly where the frame ends.
    g.drawRect (area, 3);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 194));
    g.fillRect (area.getX() + 3, area.getY() + 3, std::max (0, w - 6), std::max (0, h - 6));
}
