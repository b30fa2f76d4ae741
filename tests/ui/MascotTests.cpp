#include "ui/Mascot.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Bounds of the pixels at least half covered.
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 128)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    }
}

TEST (Mascot, EveryCallDrawsTheSamePicture)
{
    const auto paint = [] (juce::Graphics& g) { drawMascot (g, { 0.0f, 0.0f, 160.0f, 160.0f }); };
    EXPECT_EQ (countDifferingPixels (renderImage (160, 160, paint), renderImage (160, 160, paint)), 0);
}

TEST (Mascot, StretchesToTheTarget)
{
    // The face spans 2..318 of the 320-unit design square, whatever the target's aspect.
    const auto square = inkBounds (renderImage (112, 112, [] (juce::Graphics& g) { drawMascot (g, { 0.0f, 0.0f, 112.0f, 112.0f }); }));
    EXPECT_NEAR (square.getWidth(), 316.0f * 0.35f, 2.0f);
    EXPECT_NEAR (square.getHeight(), 316.0f * 0.35f, 2.0f);

    const auto wide = inkBounds (renderImage (200, 100, [] (juce::Graphics& g) { drawMascot (g, { 0.0f, 0.0f, 200.0f, 100.0f }); }));
    EXPECT_NEAR (wide.getWidth(), 316.0f * 200.0f / 320.0f, 2.0f);
    EXPECT_NEAR (wide.getHeight(), 316.0f * 100.0f / 320.0f, 2.0f);
}

TEST (Mascot, AvatarCentresTheMascotOverGlowAndOffsetDisc)
{
    const auto image = renderImage (200, 100, [] (juce::Graphics& g)
    {
        drawMascotAvatar (g, { 0.0f, 0.0f, 200.0f, 100.0f }, 20.0f, 20.0f);
    });

    // The 100 x 100 mascot sits in the middle: its face reaches from x 50.6 to 149.4.
    EXPECT_EQ (image.getPixelAt (52, 50).getAlpha(), 255);
    // The disc (centre 120, 70, radius 50) shows lower right of the mascot.
    EXPECT_EQ (image.getPixelAt (160, 90), juce::Colour (0xff081226));
    EXPECT_EQ (image.getPixelAt (120, 99), juce::Colour (0xff081226)) << "disc just below the face";
    // The glow (centre 100, 50, radius 60) fades to nothing at its edge on the left.
    const auto glow = image.getPixelAt (45, 50);
    EXPECT_TRUE (glow.getAlpha() > 15 && glow.getAlpha() < 90) << (int) glow.getAlpha();
    EXPECT_GT (glow.getBlue(), glow.getRed());
    EXPECT_EQ (image.getPixelAt (38, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 50).getAlpha(), 0);
}
