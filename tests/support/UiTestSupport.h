#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Small helpers for the drawing tests and the snapshot program: render into an image, a
// software renderer that also records what it was asked to fill (so geometry and copy counts can
// be checked exactly), and synthesised mouse events for the widgets.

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

// Paints a component (with its children) into the graphics at the component's own position.
inline void paintComponent (juce::Graphics& g, juce::Component& component)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (component.getPosition());
    component.paintEntireComponent (g, true);
}

// A mouse event on the component at a position in its own coordinates, from the desktop's main
// mouse source; 'dragged' is what mouseWasDraggedSinceMouseDown reports.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Point<float> downPosition, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, downPosition, now, 1, dragged);
}

// Drives a press, optional drag and release through the component's handlers: a press at
// 'from', a drag to 'to' when they differ, and the release at 'to'.
inline void clickOrDrag (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
{
    const auto dragged = from != to;
    component.mouseDown (mouseEventAt (component, from, from, false));
    if (dragged)
        component.mouseDrag (mouseEventAt (component, to, from, true));
    component.mouseUp (mouseEventAt (component, to, from, dragged));
}

// Counts the repaints a visible component asks for, through the cached-image hook every repaint
// passes before it would reach a window. The component owns the hook; the count is shared.
class RepaintCountingImage : public juce::CachedComponentImage
{
public:
    explicit RepaintCountingImage (std::shared_ptr<int> counter) : count (std::move (counter)) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++*count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++*count; return true; }
    void releaseResources() override {}

private:
    std::shared_ptr<int> count;
};

// Makes the component visible and starts counting its repaints from zero. Painting it afterwards
// draws nothing, so take snapshots from another instance.
inline std::shared_ptr<int> countRepaints (juce::Component& component)
{
    auto count = std::make_shared<int> (0);
    component.setVisible (true);
    component.setCachedComponentImage (new RepaintCountingImage (count));
    *count = 0;
    return count;
}
