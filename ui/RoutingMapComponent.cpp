/*
 * Builds a fixed routing diagram once in the constructor: eight drum channels, bass, vocal, four
 * buses and master, plus three captions, all in canvas units. getCanvasTransform maps the canvas
 * to the component. paint draws under that transform, and nodeIndexAt maps each node's bounds
 * through the same transform, so the picture and the hit areas agree at any size. mouseMove tracks
 * hoveredNode and the cursor, and mouseUp hands the id of the node under a click to
 * onChannelPicked. The order of nodes is both the paint order and, reversed, the hit-test order.
 */
#include "ui/RoutingMapComponent.h"

#include "ui/ComicDrawing.h"
#include "ui/Mascot.h"

#include <algorithm>

namespace
{
    // Drum row i starts at 62 + 36 * i, so Overhead (i = 7) sits at 314 and ends at 344, where the
    // Drum Bus also ends.
    constexpr float drumTop = 62.0f;
    constexpr float drumStep = 36.0f;
    constexpr int drumCount = 8;
    constexpr float channelX = 144.0f, channelWidth = 148.0f, channelHeight = 30.0f;
    constexpr float busX = 316.0f, busWidth = 236.0f;
    constexpr float masterX = 574.0f;

    // Arrow ends: out of the channel column, into and out of the bus column.
    constexpr float channelRight = 295.0f;
    constexpr float busRight = 555.0f;

    // Tops of the three bus rows that have a caption beside them.
    constexpr float captionedRowTops[] = { 394.0f, 442.0f, 528.0f };

    RoutingNode channelNode (const char* id, const char* label, float y)
    {
        return { { channelX, y, channelWidth, channelHeight }, id, label, true, false, 13.0f };
    }

    RoutingNode busNode (const char* id, float y, float height, float fontSize)
    {
        return { { busX, y, busWidth, height }, id, id, false, false, fontSize };
    }

    juce::Rectangle<int> roundedToInts (juce::Rectangle<float> r)
    {
        // Each of x, y, width and height is rounded on its own, not the edges.
        return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                 juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
    }
}

void drawRoutingArrow (juce::Graphics& g, float x1, float y, float x2)
{
    g.setColour (juce::Colours::white);
    // The shaft stops 6 short of the tip, inside the 9-deep head. Example: 295 to 316 gives a
    // shaft up to 310 and a head from 307 to 316.
    g.fillRect (juce::Rectangle<float> (x1, y - 1.5f, x2 - x1 - 6.0f, 3.0f));

    juce::Path head;
    head.addTriangle (x2, y, x2 - 9.0f, y - 6.5f, x2 - 9.0f, y + 6.5f);
    g.fillPath (head);
}

RoutingMapComponent::RoutingMapComponent()
{
    // Id and label differ only for the hi-hat, whose id "Hihat" is what onChannelPicked receives.
    const char* const drums[drumCount][2] = {
        { "Kick", "Kick" }, { "Snare", "Snare" }, { "Hihat", "HiHat" }, { "Tom 1", "Tom 1" },
        { "Tom 2", "Tom 2" }, { "Tom 3", "Tom 3" }, { "Tom 4", "Tom 4" }, { "Overhead", "Overhead" },
    };
    for (int i = 0; i < drumCount; ++i)
        nodes.push_back (channelNode (drums[i][0], drums[i][1], drumTop + drumStep * (float) i));

    // Bass at 356 and Vocal at 490 match the direct arrows to master at 371 and 505, 15 below each
    // top.
    nodes.push_back (channelNode ("Bass", "Bass", 356.0f));
    nodes.push_back (channelNode ("Vocal", "Vocal", 490.0f));
    // The Drum Bus spans the whole drum column (62 to 344); its arrow to master runs at 203, its
    // middle.
    nodes.push_back (busNode ("Drum Bus", 62.0f, 282.0f, 17.0f));
    nodes.push_back (busNode ("Instrument Bus", captionedRowTops[0], 40.0f, 15.0f));
    nodes.push_back (busNode ("Melody Bus", captionedRowTops[1], 40.0f, 15.0f));
    nodes.push_back (busNode ("Backing Vocals Bus", captionedRowTops[2], 40.0f, 15.0f));
    nodes.push_back ({ { masterX, 62.0f, 144.0f, 506.0f }, "Master", "Master Out", false, true, 19.0f });

    // U+00B7, the middle dot, written as UTF-8.
    const char* const captions[] = {
        "Guitar \xc2\xb7 Synth Pad\nPiano",
        "Guitar Solo \xc2\xb7 Riff\nHook Melody",
        "Vocal Double\nChorus Voice",
    };
    // Captions sit in the channel column beside each captioned bus row, not over any node, so they
    // take no clicks.
    for (size_t i = 0; i < std::size (captions); ++i)
        labels.push_back ({ { 150.0f, captionedRowTops[i], 136.0f, 40.0f }, juce::String::fromUTF8 (captions[i]) });

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::AffineTransform RoutingMapComponent::getCanvasTransform() const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Example: a 367 x 400 component gives s = min(400 / 586, 367 / 734) = 0.5, a 367 x 293 canvas
    // and a vertical offset of 53.5.
    const auto s = std::min (height / canvasHeight, width / canvasWidth);
    return juce::AffineTransform::scale (s).translated ((width - canvasWidth * s) / 2.0f,
                                                       (height - canvasHeight * s) / 2.0f);
}

int RoutingMapComponent::nodeIndexAt (juce::Point<float> position) const
{
    const auto transform = getCanvasTransform();
    // Searches from the last node painted, so where bounds overlap the node drawn on top wins.
    for (int i = (int) nodes.size() - 1; i >= 0; --i)
        if (nodes[(size_t) i].bounds.transformedBy (transform).contains (position))
            return i;
    return -1;
}

void RoutingMapComponent::paint (juce::Graphics& g)
{
    // A component with no area shows nothing; a zero scale would make the transform singular.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    g.addTransform (getCanvasTransform());

    drawOutlinedText (g, "ROUTING MAP", { 0, 12, 734, 34 }, makeDisplayFont (24.0f, 0.04f), accentColour(), 2,
                      juce::Justification::centred, false);

    g.setFont (makePlainFont (12.5f));
    g.setColour (juce::Colours::white);
    g.drawText ("Select the channel this plugin is placed on", juce::Rectangle<int> (0, 44, 734, 18),
                juce::Justification::centred, true);

    // The bubble's tail points down at the mascot below it.
    drawSpeechBubble (g, { 6, 141, 122, 48 }, {}, "Pick the channel I'm on!", 0.0f, 14.0f, 44);
    drawMascotAvatar (g, { 16.0f, 211.0f, 112.0f, 112.0f }, 3.0f, 4.0f);

    // Arrows are drawn before the nodes, so each node's face and shadow cover the arrow ends
    // behind it.
    for (int i = 0; i < drumCount; ++i)
        drawRoutingArrow (g, channelRight, 77.0f + drumStep * (float) i, busX);
    drawRoutingArrow (g, busRight, 203.0f, masterX);
    drawRoutingArrow (g, channelRight, 371.0f, masterX);
    drawRoutingArrow (g, channelRight, 505.0f, masterX);
    for (auto top : captionedRowTops)
    {
        drawRoutingArrow (g, channelRight, top + 19.0f, busX);
        drawRoutingArrow (g, busRight, top + 19.0f, masterX);
    }

    for (size_t i = 0; i < nodes.size(); ++i)
        paintNode (g, nodes[i], (int) i == hoveredNode);

    g.setFont (makePlainFont (10.5f));
    g.setColour (juce::Colours::white);
    for (const auto& label : labels)
        g.drawFittedText (label.text, roundedToInts (label.area), juce::Justification::centred, 2, 1.0f);
}

void RoutingMapComponent::paintNode (juce::Graphics& g, const RoutingNode& node, bool hovered) const
{
    const auto& b = node.bounds;
    // Channel pills get fully round ends (radius 15 for height 30); buses and master get 12-unit
    // corners.
    const auto corner = node.isChannel ? b.getHeight() / 2.0f : 12.0f;
    const auto shadow = node.isChannel ? 2.0f : 3.0f;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (b.translated (shadow, shadow), corner);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path face;
        face.addRoundedRectangle (b, corner);
        // Clipping to the rounded face keeps the flat fill and the sunburst inside the corners.
        g.reduceClipRegion (face);

        if (node.isChannel)
        {
            g.setColour (hovered ? accentColour() : creamColour().interpolatedWith (juce::Colours::black, 0.07f));
            g.fillRect (b);
        }
        else
        {
            auto base = node.isMaster ? juce::Colour (12, 78, 66) : juce::Colour (26, 62, 138);
            auto rays = node.isMaster ? juce::Colour (20, 98, 82) : juce::Colour (36, 80, 160);
            if (hovered)
            {
                base = base.brighter (0.35f);
                rays = rays.brighter (0.35f);
            }
            drawSunburst (g, b, b.getCentreX(), b.getCentreY(), base, rays, 7.5f);
        }
    }

    g.setColour (juce::Colours::black);
    // Inset by half the stroke, so the 3-unit outline stays inside the node's bounds.
    g.drawRoundedRectangle (b.reduced (1.5f), corner - 1.5f, 3.0f);

    g.setFont (makeDisplayFont (node.fontSize, 0.0f));
    g.setColour (node.isChannel ? juce::Colours::black : juce::Colours::white);
    g.drawText (node.label, roundedToInts (b), juce::Justification::centred, true);
}

void RoutingMapComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto index = nodeIndexAt (event.position);
    // Repaints only when the hovered node changes, not on every move.
    if (index != hoveredNode)
    {
        hoveredNode = index;
        repaint();
    }
    setMouseCursor (index < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void RoutingMapComponent::mouseExit (const juce::MouseEvent&)
{
    // Cleared on exit, so no node stays lit after the mouse leaves.
    hoveredNode = -1;
    repaint();
}

void RoutingMapComponent::mouseUp (const juce::MouseEvent& event)
{
    // A drag that ends over a node does not pick it.
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    const auto index = nodeIndexAt (event.position);
    if (index >= 0 && onChannelPicked != nullptr)
        onChannelPicked (nodes[(size_t) index].id);
}
