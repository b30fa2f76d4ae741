/*
 * Tests the comic drawing helpers by rendering into images or recording draw calls, then checking
 * pixels, fonts and colours against worked expectations. Fonts come from embedded data through a
 * typeface cache, and fall back to a bold default sans-serif face when the data cannot be used.
 * The sunburst, panel, outlined text, speech bubble and hero panel tests each paint into a fresh
 * image through renderImage or recordDraws and probe known points. Several tests share the display
 * font from makeDisplayFont, so a change to its height factor moves expectations across the file.
 */
#include "ui/ComicDrawing.h"

#include "support/UiTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>

using Kind = RecordedDraw::Kind;

namespace
{
    // Pixels that a black "QUILL" in the font marks: zero for a face without outlines.
    int inkOf (const juce::Font& font)
    {
        const auto image = renderImage (120, 60, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawText ("QUILL", juce::Rectangle<int> (0, 0, 120, 60), juce::Justification::centred, false);
        });
        int inked = 0;
        // Only pixels above alpha 128 count, so faint anti-aliased fringes do not inflate the ink
        // total.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return inked;
    }
}

TEST (ComicFonts, EmbeddedTypefacesLoadUnderTheirFamilyNames)
{
    const auto display = comic::displayTypeface();
    const auto body = comic::bodyTypeface();
    ASSERT_NE (display, nullptr);
    ASSERT_NE (body, nullptr);
    EXPECT_EQ (display->getName(), "Archivo Black");
    EXPECT_EQ (body->getName(), "Baloo 2");
    // Comparing pointers checks that a second call hands back the same typeface object instead of
    // building a new one.
    EXPECT_EQ (comic::displayTypeface(), display) << "the typeface is created once and kept";

    const auto font = makeDisplayFont (24.0f, 0.04f);
    EXPECT_EQ (font.getTypefacePtr(), display) << "the font must use the embedded face, not a name lookup";
    // 28.32 is 24 × 1.18: the display font's height is the requested size scaled by 1.18, while
    // the embedded body face uses 1.62, so 10 gives 16.2.
    EXPECT_NEAR (font.getHeight(), 28.32f, 1.0e-4f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.04f);

    const auto bodyFont = comic::bodyFontFrom (body, 10.0f);
    EXPECT_EQ (bodyFont.getTypefacePtr(), body);
    EXPECT_NEAR (bodyFont.getHeight(), 16.2f, 1.0e-4f);

    // The embedded face really draws ink.
    EXPECT_GT (inkOf (font), 300);
}

TEST (ComicFonts, UnusableFontDataGivesBoldDefaultFontsThatDraw)
{
    const auto* archivo = QuillonBinaryData::ArchivoBlackRegular_ttf;
    const auto archivoSize = (size_t) QuillonBinaryData::ArchivoBlackRegular_ttfSize;
    const char garbage[] = "not a font";

    // Cut short early, the framework cannot open the face at all; cut late, it opens one that
    // keeps its family name but has no outlines.
    const struct { const char* name; const void* data; size_t size; } cases[] = {
        { "no data", nullptr, 0 },
        { "a few bytes of garbage", garbage, sizeof (garbage) },
        { "Archivo Black cut to 1000 bytes", archivo, 1000 },
        { "Archivo Black cut to half", archivo, archivoSize / 2 },
        { "Archivo Black without its last byte", archivo, archivoSize - 1 },
        { "Baloo 2 cut to half", QuillonBinaryData::Baloo2Bold_ttf, (size_t) QuillonBinaryData::Baloo2Bold_ttfSize / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case, including the half-cut Baloo 2 data, must give a null face, so the fonts
        // built below exercise only the fallback path.
        const auto face = comic::typefaceFromData (c.data, c.size);
        EXPECT_EQ (face, nullptr);

        // The fallback keeps the display height rule (24 gives 28.32) but turns bold and drops the
        // requested 0.04 kerning to 0.
        const auto display = comic::displayFontFrom (face, 24.0f, 0.04f);
        EXPECT_NEAR (display.getHeight(), 28.32f, 1.0e-4f);
        EXPECT_TRUE (display.isBold());
        EXPECT_FLOAT_EQ (display.getExtraKerningFactor(), 0.0f);
        EXPECT_EQ (display.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_GT (inkOf (display), 100);

        // The fallback body uses the 1.18 factor (10 gives 11.8), not the embedded body face's
        // 1.62, so it matches makePlainFont below.
        const auto body = comic::bodyFontFrom (face, 10.0f);
        EXPECT_NEAR (body.getHeight(), 11.8f, 1.0e-4f);
        EXPECT_TRUE (body.isBold());
        EXPECT_EQ (body.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_GT (inkOf (body), 30);
    }

    const auto plain = makePlainFont (10.0f);
    EXPECT_NEAR (plain.getHeight(), 11.8f, 1.0e-4f);
    EXPECT_TRUE (plain.isBold());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (ComicColours, NamedColoursAndControlsPalettes)
{
    EXPECT_EQ (accentColour(), juce::Colour (0xffffc800));
    EXPECT_EQ (creamColour(), juce::Colour (0xfff6e7bd));

    // Types 0 to 2 have palettes; for type 3 and −1 both colours must come back unchanged, so each
    // pass seeds them with the sentinels that the table repeats.
    const struct { int type; juce::uint32 base, rays; } cases[] = {
        { 0, 0xffffc925, 0xffff8c00 }, { 1, 0xff1e40af, 0xff3b82f6 }, { 2, 0xff065f46, 0xff059669 },
        { 3, 0x12345678, 0x87654321 }, { -1, 0x12345678, 0x87654321 },
    };
    for (const auto& c : cases)
    {
        juce::Colour base (0x12345678), rays (0x87654321);
        controlsSunburstColours (c.type, base, rays);
        EXPECT_EQ (base, juce::Colour (c.base)) << "type " << c.type;
        EXPECT_EQ (rays, juce::Colour (c.rays)) << "type " << c.type;
    }
}

namespace
{
    // Counts ray-coloured arcs on a circle round the centre, walking clockwise from straight up.
    struct RayScan
    {
        juce::Image image;
        // The centre and radius are in pixels; radius 170 around (200, 200) keeps every sample 30
        // pixels clear of the image edges.
        float cx, cy, radius;

        // Angles run clockwise from straight up: sin gives x and −cos gives y because image y
        // grows downward. The rays are white on black, so brightness above one half marks a ray.
        bool isRayAt (float degrees) const
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto px = (int) std::lround (cx + std::sin (a) * radius);
            const auto py = (int) std::lround (cy - std::cos (a) * radius);
            return image.getPixelAt (px, py).getBrightness() > 0.5f;
        }

        // Takes 3600 samples a tenth of a degree apart, each at the middle of its step, and counts
        // off-to-on transitions. Seeding previous with the sample just before 0 means a ray that
        // spans 0 degrees is counted once, where it begins.
        int countRays() const
        {
            int rays = 0;
            bool previous = isRayAt (359.95f);
            for (int step = 0; step < 3600; ++step)
            {
                const bool current = isRayAt ((float) step * 0.1f + 0.05f);
                rays += (current && ! previous) ? 1 : 0;
                previous = current;
            }
            return rays;
        }
    };

    RayScan scanSunburst (float rayAngle)
    {
        const auto image = renderImage (400, 400, [=] (juce::Graphics& g)
        {
            drawSunburst (g, { 0.0f, 0.0f, 400.0f, 400.0f }, 200.0f, 200.0f, juce::Colours::black, juce::Colours::white, rayAngle);
        });
        return { image, 200.0f, 200.0f, 170.0f };
    }
}

TEST (ComicSunburst, RayCountAndPhase)
{
    // At 7.5 degrees the circle splits into 48 wedges, every other one a ray, which gives 24. The
    // first ray spans 7.5–15, so 3.75 and 18.75 fall between rays, and 356.25 lies in the last
    // wedge, 352.5–360, which is a ray.
    const auto narrow = scanSunburst (7.5f);
    EXPECT_EQ (narrow.countRays(), 24);
    EXPECT_FALSE (narrow.isRayAt (3.75f)) << "the first ray starts at the ray angle, not at 0";
    EXPECT_TRUE (narrow.isRayAt (11.25f));
    EXPECT_FALSE (narrow.isRayAt (18.75f));
    EXPECT_TRUE (narrow.isRayAt (356.25f));

    // At 90 degrees there are four wedges: 0–90 and 180–270 are background, while 90–180 and
    // 270–360 are rays.
    const auto wide = scanSunburst (90.0f);
    EXPECT_EQ (wide.countRays(), 2);
    EXPECT_FALSE (wide.isRayAt (45.0f));
    EXPECT_TRUE (wide.isRayAt (135.0f));
    EXPECT_FALSE (wide.isRayAt (225.0f));
    EXPECT_TRUE (wide.isRayAt (315.0f));

    // Each of the tested angles 360, 400, 0 and −7.5 must give no rays at all.
    for (const float angle : { 360.0f, 400.0f, 0.0f, -7.5f })
        EXPECT_EQ (scanSunburst (angle).countRays(), 0) << "ray angle " << angle;
}

TEST (ComicSunburst, StaysInsideItsAreaAndRestoresTheClip)
{
    const auto image = renderImage (100, 100, [] (juce::Graphics& g)
    {
        // The area starts at 20.4 with its centre at (40, 40). The checks below expect column 19
        // and column 60 to stay empty, even though the area's right edge lies at 60.4.
        drawSunburst (g, { 20.4f, 20.4f, 40.0f, 40.0f }, 40.0f, 40.0f, juce::Colours::red, juce::Colours::blue, 7.5f);
        g.setColour (juce::Colours::green);
        g.fillRect (90, 90, 5, 5);   // would be clipped away if the clip leaked out
    });
    EXPECT_EQ (image.getPixelAt (19, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 255);
    // Straight above the centre is angle 0, inside the first background wedge (0–7.5), so this
    // pixel shows the red background and not a blue ray.
    EXPECT_EQ (image.getPixelAt (40, 22), juce::Colours::red) << "background straight above the centre";
    EXPECT_EQ (image.getPixelAt (92, 92), juce::Colours::green);
}

TEST (ComicOutlinedText, CopiesForEachRadiusThenTheColouredText)
{
    // The black counts match every offset in a (2r+1) square, other than the centre, whose
    // |dx|+|dy| is at most r+1. That gives 8 for r = 1, and 24 less the four corners, 20, for r =
    // 2; the shadow adds one more.
    const struct { int radius; bool shadow; int blackCopies; } cases[] = {
        { 0, false, 0 }, { 1, false, 8 }, { 2, false, 20 }, { 2, true, 21 },
    };
    for (const auto& c : cases)
    {
        const auto draws = only (recordDraws (200, 100, [&] (juce::Graphics& g)
        {
            drawOutlinedText (g, "I", { 50, 20, 100, 50 }, makeDisplayFont (20.0f, 0.0f), juce::Colours::yellow,
                              c.radius, juce::Justification::centred, c.shadow);
        }), Kind::glyph);

        ASSERT_EQ ((int) draws.size(), c.blackCopies + 1) << "radius " << c.radius;
        // The coloured text is drawn last, on top of the black copies, and its bounds are the
        // reference for every offset.
        const auto& coloured = draws.back();
        EXPECT_EQ (coloured.colour, juce::Colours::yellow);
        for (size_t i = 0; i + 1 < draws.size(); ++i)
        {
            EXPECT_EQ (draws[i].colour, juce::Colours::black);
            const auto dx = draws[i].bounds.getX() - coloured.bounds.getX();
            const auto dy = draws[i].bounds.getY() - coloured.bounds.getY();
            // With a shadow, the first black copy sits r+1 pixels to the right of and below the
            // coloured text.
            if (c.shadow && i == 0)
            {
                EXPECT_FLOAT_EQ (dx, (float) c.radius + 1.0f);
                EXPECT_FLOAT_EQ (dy, (float) c.radius + 1.0f);
            }
            else
            {
                EXPECT_LE (std::abs (dx) + std::abs (dy), (float) c.radius + 1.0f);
                EXPECT_TRUE (dx != 0.0f || dy != 0.0f);
            }
        }
    }
}

TEST (ComicPanels, ComicPanelAndControlsSunburstColoursAtKnownPoints)
{
    // The panel's area ends at y = 60, so row 61 lies in the drop shadow below it and row 65 lies
    // past that shadow.
    const auto panel = renderImage (120, 80, [] (juce::Graphics& g) { drawComicPanel (g, { 10, 10, 90, 50 }); });
    EXPECT_EQ (panel.getPixelAt (50, 30), juce::Colours::white);
    EXPECT_EQ (panel.getPixelAt (50, 11), juce::Colours::black) << "3-pixel outline";
    EXPECT_EQ (panel.getPixelAt (50, 61), juce::Colours::black) << "shadow below";
    EXPECT_EQ (panel.getPixelAt (50, 65).getAlpha(), 0);

    // Over a white face at alpha 194, the palette shows faintly: base in even wedges, rays in odd ones.
    const auto faint = [] (juce::Colour c) { return c.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 194)); };
    // Maps a wedge index to the pixel at the given distance from (100, 60), at the middle angle of
    // that wedge out of 28. Angles are measured from the +x axis and turn clockwise on screen.
    const auto wedgePixel = [] (const juce::Image& image, int wedge, float distance)
    {
        const auto angle = ((float) wedge + 0.5f) / 28.0f * juce::MathConstants<float>::twoPi;
        return image.getPixelAt ((int) std::lround (100.0f + std::cos (angle) * distance),
                                 (int) std::lround (60.0f + std::sin (angle) * distance));
    };

    const struct { int type; juce::uint32 base, rays; } cases[] = {
        { 0, 0xffffc925, 0xffff8c00 }, { 1, 0xff1e40af, 0xff3b82f6 }, { 2, 0xff065f46, 0xff059669 },
    };
    for (const auto& c : cases)
    {
        // The area is 200 wide inside a 240-wide image, so column 220 must stay empty; column 1
        // and row 118 lie on the black frame.
        const auto image = renderImage (240, 120, [&] (juce::Graphics& g) { drawControlsSunburst (g, { 0, 0, 200, 120 }, c.type); });
        EXPECT_EQ (image.getPixelAt (220, 60).getAlpha(), 0) << "wedges stay inside the area";
        EXPECT_EQ (image.getPixelAt (1, 60), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (100, 118), juce::Colours::black);
        // Wedge 0 shows the base colour and both of its neighbours, wedges 1 and 27, show the ray
        // colour, so the colours alternate across the wrap at 0 as well.
        EXPECT_TRUE (coloursClose (wedgePixel (image, 0, 40.0f), faint (juce::Colour (c.base)), 2)) << "type " << c.type;
        EXPECT_TRUE (coloursClose (wedgePixel (image, 1, 40.0f), faint (juce::Colour (c.rays)), 2)) << "type " << c.type;
        EXPECT_TRUE (coloursClose (wedgePixel (image, 27, 40.0f), faint (juce::Colour (c.rays)), 2)) << "type " << c.type;
    }

    // An unknown type paints no backdrop: only the frame and the translucent face.
    const auto bare = renderImage (200, 120, [] (juce::Graphics& g) { drawControlsSunburst (g, { 0, 0, 200, 120 }, 5); });
    EXPECT_EQ (bare.getPixelAt (1, 60), juce::Colours::black);
    EXPECT_TRUE (coloursClose (bare.getPixelAt (100, 60), juce::Colours::white.withAlpha ((juce::uint8) 194), 3))
        << bare.getPixelAt (100, 60).toDisplayString (true);
    EXPECT_TRUE (coloursClose (bare.getPixelAt (140, 70), juce::Colours::white.withAlpha ((juce::uint8) 194), 3))
        << bare.getPixelAt (140, 70).toDisplayString (true);
}

TEST (ComicSpeechBubble, TitleShrinksToFitAndBodyUsesTheBodyFace)
{
    const juce::String title ("HELLO THERE");
    const auto titleFont = makeDisplayFont (20.0f, 0.0f);
    const auto titleWidth = titleFont.getStringWidthFloat (title);
    // Half the title's natural width, so the title can fit only by shrinking to about half its
    // height.
    const auto textWidth = (int) std::lround (titleWidth / 2.0f);
    const juce::Rectangle<int> area (10, 10, textWidth + 20, 140);

    const auto glyphs = only (recordDraws (area.getRight() + 20, 200, [&] (juce::Graphics& g)
    {
        drawSpeechBubble (g, area, title, "Body text", 20.0f, 12.0f, 20);
    }), Kind::glyph);
    ASSERT_FALSE (glyphs.empty());

    const auto& first = glyphs.front();
    EXPECT_EQ (first.font.getTypefaceName(), "Archivo Black");
    // The shrunk height is the display height times the available width over the natural width:
    // for 20 that is 23.6 × about 0.5, roughly 11.8.
    EXPECT_NEAR (first.font.getHeight(), titleFont.getHeight() * (float) textWidth / titleWidth, 1.0e-3f);
    EXPECT_NEAR (first.font.getHeight(), titleFont.getHeight() / 2.0f, 0.2f);

    const auto& last = glyphs.back();
    EXPECT_EQ (last.font.getTypefaceName(), "Baloo 2");
    // The body height is 12 × 1.62 = 19.44, the scale of the embedded body face.
    EXPECT_NEAR (last.font.getHeight(), 12.0f * 1.62f, 1.0e-4f);
    EXPECT_GT (last.bounds.getY(), (float) area.getY() + 7.0f + 30.0f) << "the body sits below the title row";

    // Without a title the body takes the whole text area: one centred line lands mid-bubble.
    const auto bodyOnly = only (recordDraws (200, 200, [] (juce::Graphics& g)
    {
        // The bubble spans y 10 to 150, so a single centred line should land near y = 80.
        drawSpeechBubble (g, { 10, 10, 160, 140 }, {}, "Body", 20.0f, 12.0f, 20);
    }), Kind::glyph);
    ASSERT_FALSE (bodyOnly.empty());
    EXPECT_EQ (bodyOnly.front().font.getTypefaceName(), "Baloo 2");
    EXPECT_NEAR (bodyOnly.front().bounds.getY(), 80.0f, 12.0f);
}

TEST (ComicHeroPanel, SunburstFrameAndRoundedCorners)
{
    const auto image = renderImage (400, 400, [] (juce::Graphics& g)
    {
        drawHeroPanel (g, { 0.0f, 0.0f, 400.0f, 400.0f }, 0.5f, 0.5f, 11, 0.0f);
    });
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner outside the clip and the frame";
    EXPECT_EQ (image.getPixelAt (1, 200), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (200, 398), juce::Colours::black);
    // Between rays (0..7.5 degrees) near the vignette's clear centre: the background itself.
    EXPECT_TRUE (coloursClose (image.getPixelAt (200, 170), juce::Colour (0xff0c1e3c), 3))
        << image.getPixelAt (200, 170).toDisplayString (true);
    // Inside the first ray (7.5..15 degrees), barely touched by the vignette.
    EXPECT_TRUE (coloursClose (image.getPixelAt (205, 170), juce::Colour (0xff132d56), 4))
        << image.getPixelAt (205, 170).toDisplayString (true);
    // Near the corner the vignette darkens the picture.
    EXPECT_LT (image.getPixelAt (20, 20).getBrightness(), image.getPixelAt (200, 170).getBrightness());
}
