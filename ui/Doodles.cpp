/*
 * Generates, caches and paints the seeded doodle layer. generateDoodleLayer takes all its
 * randomness from one juce::Random: anchor points first, then a dot cluster per anchor, then
 * curved connectors. cachedDoodleLayer keeps each result in a function-static map keyed by seed
 * and truncated size. drawDoodleBackground draws the cached layer as connectors, then spokes,
 * anchors and dots, each group painted over the earlier ones.
 */
#include "ui/Doodles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace
{
    using DoodleKey = std::tuple<int, int, int>;   // seed, whole-pixel width, whole-pixel height
    using DoodleCache = std::map<DoodleKey, DoodleLayer>;

    DoodleCache& doodleCache()
    {
        // Entries are never erased, and std::map insertion does not move existing nodes, so
        // references returned by cachedDoodleLayer stay valid for the program's life.
        static DoodleCache cache;
        return cache;
    }

    // Intensities above 1 saturate instead of wrapping; at or below 0 a shape vanishes.
    juce::Colour withScaledAlpha (juce::Colour colour, float alpha)
    {
        return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
    }
}

const std::array<juce::Colour, 12>& doodleDotPalette()
{
    // generateDoodleLayer picks from this palette with nextInt(12), so it must keep 12 entries;
    // the connector palette is likewise tied to nextInt(5).
    static const std::array<juce::Colour, 12> palette {
        juce::Colour (0xffdc2626), juce::Colour (0xffea580c), juce::Colour (0xffca8a04), juce::Colour (0xffb45309),
        juce::Colour (0xff15803d), juce::Colour (0xff0369a1), juce::Colour (0xff4f46e5), juce::Colour (0xff059669),
        juce::Colour (0xff7c3aed), juce::Colour (0xff1d4ed8), juce::Colour (0xff0d9488), juce::Colour (0xff8a94a6)
    };
    return palette;
}

const std::array<juce::Colour, 5>& doodleConnectorPalette()
{
    static const std::array<juce::Colour, 5> palette {
        juce::Colour (0xffffc925), juce::Colour (0xff4fd1ff), juce::Colour (0xffff6b6b),
        juce::Colour (0xff9bf59a), juce::Colour (0xffff9be5)
    };
    return palette;
}

// The order of the random draws is what makes a seed reproducible; do not reorder them.
DoodleLayer generateDoodleLayer (int seed, float width, float height)
{
    juce::Random random ((juce::int64) seed * 7919 + 13);
    DoodleLayer layer;

    // This distance scales with the shorter side: on a 400 x 300 area, anchors stay at least 51
    // pixels apart. If either side is zero the distance is 0 and every candidate passes.
    const auto minimumDistance = std::min (width, height) * 0.17f;
    // This is rejection sampling that stops after 2000 tries, so a layer can hold fewer than
    // doodlePointCount points. The first candidate is always kept, because all_of over no points
    // is true.
    for (int attempt = 0; attempt < 2000 && (int) layer.points.size() < doodlePointCount; ++attempt)
    {
        // y is drawn before x. The margins keep anchors 4 percent from the top and bottom and 3
        // percent from the sides.
        const auto y = (random.nextFloat() * 0.92f + 0.04f) * height;
        const auto x = (random.nextFloat() * 0.94f + 0.03f) * width;
        const auto farEnough = std::all_of (layer.points.begin(), layer.points.end(), [&] (juce::Point<float> p)
        {
            return std::hypot (p.x - x, p.y - y) >= minimumDistance;
        });
        if (farEnough)
            layer.points.emplace_back (x, y);
    }

    const auto& dotPalette = doodleDotPalette();
    for (int i = 0; i < (int) layer.points.size(); ++i)
    {
        const auto anchor = layer.points[(size_t) i];
        // Each anchor gets 6 to 10 dots, since nextInt(5) gives 0 to 4.
        const auto count = random.nextInt (5) + 6;
        for (int d = 0; d < count; ++d)
        {
            const auto angle = random.nextFloat() * 6.2832f;
            // Offsets are absolute pixels, 16 to 34 from the anchor and not scaled with the area,
            // so dots near an edge can fall outside it.
            const auto radius = random.nextFloat() * 18.0f + 16.0f;
            const auto colour = dotPalette[(size_t) random.nextInt (12)];
            layer.dots.push_back ({ { anchor.x + std::cos (angle) * radius, anchor.y + std::sin (angle) * radius },
                                    colour, i });
        }
    }

    // Connectors pick random dots, so they need at least one.
    if (layer.dots.empty())
        return layer;

    const auto& connectorPalette = doodleConnectorPalette();
    const auto dotCount = (int) layer.dots.size();
    const auto pointCount = (int) layer.points.size();
    layer.connectors.reserve (doodleConnectorCount);
    for (int c = 0; c < doodleConnectorCount; ++c)
    {
        const auto from = layer.dots[(size_t) random.nextInt (dotCount)].position;
        // Five connectors in eight end on an anchor; the rest end on a dot, which may be the one
        // they start from.
        const auto to = random.nextInt (8) < 5 ? layer.points[(size_t) random.nextInt (pointCount)]
                                               : layer.dots[(size_t) random.nextInt (dotCount)].position;
        // bend lies in [-0.18, 0.18). For example, from (0, 0) to (100, 0) with bend 0.1 the
        // control point is (50, 10).
        const auto bend = random.nextFloat() * 0.36f - 0.18f;
        // The midpoint pushed sideways by bend times the connection's length.
        const juce::Point<float> control ((from.x + to.x) / 2.0f - (to.y - from.y) * bend,
                                          (from.y + to.y) / 2.0f + (to.x - from.x) * bend);
        const auto colour = connectorPalette[(size_t) random.nextInt (5)];
        // Alpha ranges from 35/255 to 70/255, and drawing scales it further.
        const auto alpha = (float) (random.nextInt (36) + 35) / 255.0f;
        layer.connectors.push_back ({ from, control, to, colour, alpha });
    }

    return layer;
}

const DoodleLayer& cachedDoodleLayer (int seed, float width, float height)
{
    auto& cache = doodleCache();
    // Widths 300.2 and 300.9 share a key, and the layer keeps the exact size passed by whichever
    // call created it.
    const DoodleKey key { seed, (int) width, (int) height };
    auto found = cache.find (key);
    if (found == cache.end())
        found = cache.emplace (key, generateDoodleLayer (seed, width, height)).first;
    return found->second;
}

void drawDoodleBackground (juce::Graphics& g, juce::Rectangle<float> area, int seed, float intensity)
{
    const auto& layer = cachedDoodleLayer (seed, area.getWidth(), area.getHeight());
    const auto I = intensity;

    juce::Graphics::ScopedSaveState state (g);
    // The layer's coordinates are relative to the area, so its corner is applied as a transform,
    // which the saved state undoes.
    g.addTransform (juce::AffineTransform::translation (area.getX(), area.getY()));

    for (const auto& connector : layer.connectors)
    {
        juce::Path curve;
        curve.startNewSubPath (connector.from);
        curve.quadraticTo (connector.control, connector.to);
        // Each connector is stroked twice, a wide faint halo and then a thin core. At alpha 70/255
        // and intensity 1 these come to about 0.04 and 0.17.
        g.setColour (withScaledAlpha (connector.colour, connector.alpha * 0.15f * I));
        g.strokePath (curve, juce::PathStrokeType (3.2f));
        g.setColour (withScaledAlpha (connector.colour, connector.alpha * 0.62f * I));
        g.strokePath (curve, juce::PathStrokeType (1.2f));
    }

    g.setColour (withScaledAlpha (juce::Colours::white, 0.16f * I));
    for (const auto& dot : layer.dots)
        g.drawLine (juce::Line<float> (layer.points[(size_t) dot.pointIndex], dot.position), 1.0f);

    for (const auto& point : layer.points)
    {
        g.setColour (withScaledAlpha (juce::Colour (0xff0a1628), I));
        fillCircle (g, point, 10.0f);
        g.setColour (withScaledAlpha (juce::Colours::white, 0.78f * I));
        g.drawEllipse (point.x - 5.0f, point.y - 5.0f, 10.0f, 10.0f, 1.5f);
    }

    for (const auto& dot : layer.dots)
    {
        // The three stacked discs are a faint 15-pixel halo, a black 9.2-pixel disc and a
        // 6.8-pixel coloured core, leaving a black ring 1.2 pixels wide.
        g.setColour (withScaledAlpha (dot.colour, 0.1f * I));
        fillCircle (g, dot.position, 15.0f);
        g.setColour (withScaledAlpha (juce::Colours::black, 0.92f * I));
        fillCircle (g, dot.position, 9.2f);
        g.setColour (withScaledAlpha (dot.colour, 0.9f * I));
        fillCircle (g, dot.position, 6.8f);
    }
}
