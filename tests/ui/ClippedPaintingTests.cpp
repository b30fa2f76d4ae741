#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The software renderer clips a shape against a non-rectangular region row by row. A shape whose
// last row has as many edges as its table holds made JUCE 7.0.5 copy between overlapping memory
// there (AddressSanitizer stops on it; the doodle background's thin slanted lines hit it while
// the editor painted). Each clipped line must be the plain intersection of line and region.
TEST (ClippedPainting, ThinSlantedLinesAreClippedToTheRegion)
{
    constexpr int width = 240, height = 16;

    // Two areas side by side: every row of the clip has a gap, so it is not rectangular. Its
    // edges lie on whole pixels, so each pixel is in or out and the expected alpha is exact.
    juce::Path region;
    region.addRectangle (1.0f, -5.0f, 110.0f, (float) height + 10.0f);
    region.addRectangle (115.0f, -5.0f, 120.0f, (float) height + 10.0f);
    const auto regionAlone = renderImage (width, height, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.fillPath (region);
    });

    int lines = 0, mismatched = 0;
    // Steep to shallow (up to 12 pixels across per pixel down), each running through the whole
    // clip from above it to below it, as a doodle's lines run across the repainted area: then
    // every row of the line's table, the last included, is as full as any.
    for (float across = 0.5f; across <= 12.0f; across += 0.125f)
    {
        const auto drop = (float) height + 4.0f;
        const auto left = (float) width * 0.5f - across * drop * 0.5f;
        const juce::Line<float> line (left, -2.0f, left + across * drop, (float) height + 2.0f);
        const auto draw = [&] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.drawLine (line, 1.0f); };
        const auto clipped = renderImage (width, height, [&] (juce::Graphics& g) { g.reduceClipRegion (region); draw (g); });
        const auto lineAlone = renderImage (width, height, draw);
        ++lines;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto expected = lineAlone.getPixelAt (x, y).getAlpha() * regionAlone.getPixelAt (x, y).getAlpha() / 255;
                if (std::abs ((int) clipped.getPixelAt (x, y).getAlpha() - expected) > 1)
                    ++mismatched;
            }
    }
    EXPECT_GT (lines, 80);
    EXPECT_EQ (mismatched, 0);
}
