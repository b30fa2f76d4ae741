#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Small helpers for the drawing tests: render into an image, and a software renderer that also
// records what it was asked to fill, so geometry and copy counts can be checked exactly.

inline juce::Image renderImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                                juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    paint (g);
    return image;
}

// Pixels where any channel differs by more than the tolerance.
inline int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0);

// Channel-wise closeness of two colours, alpha included.
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

inline int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++differing;
    return differing;
}

struct RecordedDraw
{
    enum class Kind { path, rect, glyph };
    Kind kind;
    juce::Colour colour;                // the solid colour in force (a gradient records transparent)
    juce::Rectangle<float> bounds;      // fills: the shape's bounds; glyphs: the glyph's origin
    juce::Font font;                    // glyphs only
};

class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    std::vector<RecordedDraw> draws;

    void setFill (const juce::FillType& fill) override
    {
        colour = fill.isColour() ? fill.colour : juce::Colours::transparentBlack;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void setFont (const juce::Font& newFont) override
    {
        font = newFont;
        juce::LowLevelGraphicsSoftwareRenderer::setFont (newFont);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        draws.push_back ({ RecordedDraw::Kind::path, colour, path.getBoundsTransformed (transform), {} });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        draws.push_back ({ RecordedDraw::Kind::rect, colour, r.toFloat(), {} });
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        draws.push_back ({ RecordedDraw::Kind::rect, colour, r, {} });
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        draws.push_back ({ RecordedDraw::Kind::glyph, colour,
                           { transform.getTranslationX(), transform.getTranslationY(), 0.0f, 0.0f }, font });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

private:
    juce::Colour colour;
    juce::Font font;
};

// Runs the painter on a recording context over a scratch image and returns what it drew.
inline std::vector<RecordedDraw> recordDraws (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        paint (g);
    }
    return context.draws;
}

inline std::vector<RecordedDraw> only (const std::vector<RecordedDraw>& draws, RecordedDraw::Kind kind)
{
    std::vector<RecordedDraw> found;
    for (const auto& d : draws)
        if (d.kind == kind)
            found.push_back (d);
    return found;
}
