/*
 * Tests the doodle background: the seeded layout of anchor points, dots and connectors from
 * generateDoodleLayer, the cache that keeps one layout per seed and whole-pixel size, and how
 * drawDoodleBackground paints that layout. Layout tests check the geometric rules directly on the
 * generated data. Paint tests render through renderDoodles and compare images pixel by pixel. The
 * cache is shared across the whole process, so a test that expects a fresh generation relies on no
 * earlier call having used the same seed and size.
 */
#include "ui/Doodles.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    // Paints one seed's doodles into a new image. The area may sit anywhere inside the image, and
    // the background defaults to transparent black.
    juce::Image renderDoodles (int seed, juce::Rectangle<float> area, int imageWidth, int imageHeight, float intensity = 1.0f,
                               juce::Colour background = juce::Colours::transparentBlack)
    {
        return renderImage (imageWidth, imageHeight, [=] (juce::Graphics& g) { drawDoodleBackground (g, area, seed, intensity); },
                            background);
    }
}

TEST (Doodles, LayerShape)
{
    const float w = 600.0f, h = 400.0f;
    // With w = 600 and h = 400, the anchor box checked below is x 18–582 and y 16–384, and the
    // minimum spacing between anchors is 68 pixels.
    const auto layer = generateDoodleLayer (42, w, h);

    ASSERT_EQ (layer.points.size(), (size_t) doodlePointCount);
    for (size_t i = 0; i < layer.points.size(); ++i)
    {
        const auto p = layer.points[i];
        EXPECT_TRUE (p.x >= 0.03f * w && p.x <= 0.97f * w && p.y >= 0.04f * h && p.y <= 0.96f * h);
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE (p.getDistanceFrom (layer.points[j]), 0.17f * h);
    }

    std::vector<int> perPoint (layer.points.size(), 0);
    // Each dot belongs to one anchor by index and lies 16 to 34 pixels from it, with slack for
    // float error. Its colour must be one of the shared palette's entries.
    for (const auto& dot : layer.dots)
    {
        ASSERT_TRUE (dot.pointIndex >= 0 && dot.pointIndex < (int) layer.points.size());
        ++perPoint[(size_t) dot.pointIndex];
        const auto radius = dot.position.getDistanceFrom (layer.points[(size_t) dot.pointIndex]);
        EXPECT_TRUE (radius >= 15.99f && radius <= 34.01f) << radius;
        const auto& palette = doodleDotPalette();
        EXPECT_NE (std::find (palette.begin(), palette.end(), dot.colour), palette.end());
    }
    // Each anchor must own between 6 and 10 dots.
    for (const auto count : perPoint)
        EXPECT_TRUE (count >= 6 && count <= 10) << count;

    ASSERT_EQ (layer.connectors.size(), (size_t) doodleConnectorCount);
    // Each connector must start exactly on some dot's position, and its alpha must lie between
    // 35/255 and 70/255.
    for (const auto& c : layer.connectors)
    {
        EXPECT_TRUE (std::any_of (layer.dots.begin(), layer.dots.end(), [&] (const DoodleDot& d) { return d.position == c.from; }));
        EXPECT_TRUE (c.alpha >= 35.0f / 255.0f - 1.0e-6f && c.alpha <= 70.0f / 255.0f + 1.0e-6f);
    }
}

TEST (Doodles, ZeroWidthAcceptsTheFirstThirteenTriesInDrawOrder)
{
    const int seed = 9;
    // A zero width collapses the x range to 0, so every point has x = 0 and only y carries the
    // sequence.
    const auto layer = generateDoodleLayer (seed, 0.0f, 200.0f);
    ASSERT_EQ (layer.points.size(), (size_t) doodlePointCount);

    // Every try draws y first, then x; with no minimum distance each one is kept. The rows are
    // the generator's sequence for this seed, y = (u x 0.92 + 0.04) x 200 for every other draw u.
    const float expectedY[] = { 78.971710f, 51.955162f, 60.110546f, 15.733811f, 87.613258f, 66.166061f, 12.408016f,
                                124.937317f, 113.140015f, 62.363510f, 103.599586f, 145.767212f, 118.578842f };
    ASSERT_EQ (std::size (expectedY), layer.points.size());
    for (size_t i = 0; i < layer.points.size(); ++i)
    {
        EXPECT_NEAR (layer.points[i].y, expectedY[i], 1.0e-4f) << "point " << i;
        EXPECT_FLOAT_EQ (layer.points[i].x, 0.0f);
    }
    EXPECT_EQ (layer.connectors.size(), (size_t) doodleConnectorCount);
}

TEST (Doodles, SameSeedAndSizeGiveIdenticalPixelsWhereverPlaced)
{
    // Over an opaque backdrop, so faint pixels compare by their colour and not by unpremultiplied noise.
    const auto backdrop = juce::Colour (0xff0c1e3c);
    const auto atOrigin = renderDoodles (3, { 0.0f, 0.0f, 300.0f, 200.0f }, 300, 200, 1.0f, backdrop);
    // The moved render shifts the same 300×200 area by (40, 30) inside a larger image; cropping
    // that region back out should match the render at the origin.
    const auto moved = renderDoodles (3, { 40.0f, 30.0f, 300.0f, 200.0f }, 340, 230, 1.0f, backdrop);
    const auto again = renderDoodles (3, { 0.0f, 0.0f, 300.0f, 200.0f }, 300, 200, 1.0f, backdrop);

    EXPECT_EQ (countDifferingPixels (atOrigin, again), 0);
    // Moved by whole pixels, only a few edge pixels may differ, by anti-aliasing of float positions;
    // a layout that depended on the position would change thousands.
    EXPECT_LT (countDifferingPixels (atOrigin, moved.getClippedImage ({ 40, 30, 300, 200 }), 16), 60);

    const auto otherSeed = renderDoodles (4, { 0.0f, 0.0f, 300.0f, 200.0f }, 300, 200, 1.0f, backdrop);
    EXPECT_GT (countDifferingPixels (atOrigin, otherSeed), 1000);

    // The layout depends on the size as well as the seed: widening by 20 pixels changes the
    // points.
    EXPECT_NE (generateDoodleLayer (3, 300.0f, 200.0f).points, generateDoodleLayer (3, 320.0f, 200.0f).points)
        << "the same seed at another size gives another layout";
}

TEST (Doodles, CacheKeysOnWholePixelsAndKeepsTheFirstGeneration)
{
    // 300.7 and 300.2, and likewise 200.0 and 200.9, must share a key while 301.0 must not. So the
    // key drops the fraction rather than rounding, since rounding would put 300.7 with 301.
    const auto& first = cachedDoodleLayer (77, 300.7f, 200.0f);
    const auto& second = cachedDoodleLayer (77, 300.2f, 200.9f);
    EXPECT_EQ (&first, &second);

    const auto fresh = generateDoodleLayer (77, 300.7f, 200.0f);
    const auto other = generateDoodleLayer (77, 300.2f, 200.9f);
    ASSERT_NE (fresh.points, other.points);
    // The cached layout is the one generated at the first call's exact size, 300.7 × 200, not at
    // the second call's size.
    EXPECT_EQ (second.points, fresh.points);

    EXPECT_NE (&cachedDoodleLayer (77, 301.0f, 200.0f), &first);
    EXPECT_NE (&cachedDoodleLayer (78, 300.0f, 200.0f), &first);
}

TEST (Doodles, IntensityScalesEveryAlpha)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 300.0f, 200.0f);
    const auto blank = renderDoodles (5, area, 300, 200, 0.0f);
    // Intensity 0 must leave every pixel fully transparent.
    EXPECT_EQ (countDifferingPixels (blank, juce::Image (juce::Image::ARGB, 300, 200, true)), 0);

    // An anchor point no dot covers: opaque at full and doubled intensity, half-transparent at half.
    const auto& layer = cachedDoodleLayer (5, area.getWidth(), area.getHeight());
    // Picks the first anchor with no dot within 10 pixels, so the probe measures the anchor's own
    // mark and not an overlapping dot.
    const auto clear = std::find_if (layer.points.begin(), layer.points.end(), [&] (juce::Point<float> p)
    {
        return std::none_of (layer.dots.begin(), layer.dots.end(), [&] (const DoodleDot& d) { return d.position.getDistanceFrom (p) < 10.0f; });
    });
    ASSERT_NE (clear, layer.points.end());
    const auto px = (int) clear->x, py = (int) clear->y;

    // At double intensity the probe must still show the opaque anchor colour, so doubling the
    // intensity never pushes it past fully opaque.
    EXPECT_TRUE (coloursClose (renderDoodles (5, area, 300, 200, 2.0f).getPixelAt (px, py), juce::Colour (0xff0a1628), 1));
    // At half intensity the point is half transparent; connectors ending on it add a little.
    const auto half = renderDoodles (5, area, 300, 200, 0.5f).getPixelAt (px, py);
    EXPECT_TRUE (half.getAlpha() >= 127 && half.getAlpha() < 200) << (int) half.getAlpha();
}
