/*
 * Checks the routing map. The tests cover the fifteen nodes' ids, labels, canvas bounds and font
 * sizes, and how the 734 x 586 design is scaled and centred in the component. They also cover
 * which points pick a node on release, hover tracking and highlighting, the arrow shafts and
 * captions, and a zero-width map. Positions are written in canvas coordinates and mapped to screen
 * pixels through getCanvasTransform, so the same checks run at the native, wide and narrow sizes.
 * PickedMap wires onChannelPicked into a list, so a run of clicks can be compared in order with
 * the expected ids.
 */
#include "ui/ComicDrawing.h"
#include "ui/RoutingMapComponent.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using Kind = RecordedDraw::Kind;

namespace
{
    // One row per node, in the order getNodes returns them. Bounds are in canvas coordinates.
    struct ExpectedNode
    {
        const char* id;
        const char* label;
        juce::Rectangle<float> bounds;
        bool isChannel, isMaster;
        float fontSize;
    };

    // The channel nodes are 148 x 30 at x 144. The eight drum channels step 36 down from y 62,
    // with Bass at 356 and Vocal at 490. Buses sit at x 316, and Master fills the right column.
    // Index 0 (Kick) and index 14 (Master) are used by later tests.
    const ExpectedNode expectedNodes[] = {
        { "Kick", "Kick", { 144, 62, 148, 30 }, true, false, 13 },
        { "Snare", "Snare", { 144, 98, 148, 30 }, true, false, 13 },
        { "Hihat", "HiHat", { 144, 134, 148, 30 }, true, false, 13 },
        { "Tom 1", "Tom 1", { 144, 170, 148, 30 }, true, false, 13 },
        { "Tom 2", "Tom 2", { 144, 206, 148, 30 }, true, false, 13 },
        { "Tom 3", "Tom 3", { 144, 242, 148, 30 }, true, false, 13 },
        { "Tom 4", "Tom 4", { 144, 278, 148, 30 }, true, false, 13 },
        { "Overhead", "Overhead", { 144, 314, 148, 30 }, true, false, 13 },
        { "Bass", "Bass", { 144, 356, 148, 30 }, true, false, 13 },
        { "Vocal", "Vocal", { 144, 490, 148, 30 }, true, false, 13 },
        { "Drum Bus", "Drum Bus", { 316, 62, 236, 282 }, false, false, 17 },
        { "Instrument Bus", "Instrument Bus", { 316, 394, 236, 40 }, false, false, 15 },
        { "Melody Bus", "Melody Bus", { 316, 442, 236, 40 }, false, false, 15 },
        { "Backing Vocals Bus", "Backing Vocals Bus", { 316, 528, 236, 40 }, false, false, 15 },
        { "Master", "Master Out", { 574, 62, 144, 506 }, false, true, 19 },
    };

    // The editor's size and the two edge cases: a wide one (centred sideways) and a narrow one
    // (half scale, centred vertically).
    const juce::Point<int> mapSizes[] = { { 734, 586 }, { 1468, 586 }, { 367, 586 } };

    // Records every pick; press, optional drag and release go through the map's handlers.
    struct PickedMap
    {
        RoutingMapComponent map;
        juce::StringArray picks;

        // The size is set before any click, so onScreen uses the transform for this size.
        explicit PickedMap (juce::Point<int> size)
        {
            map.setSize (size.x, size.y);
            // The callback captures this, so a PickedMap must stay where it was built; a copy
            // would still record into the original.
            map.onChannelPicked = [this] (const juce::String& id) { picks.add (id); };
        }

        juce::Point<float> onScreen (juce::Point<float> canvasPoint) const
        {
            // For example, on the 1468-wide map (scale 1, x offset 367), canvas point (200, 77)
            // becomes screen point (567, 77).
            return canvasPoint.transformedBy (map.getCanvasTransform());
        }

        // Press and release at the same screen point, which the map treats as a click rather than
        // a drag.
        void click (juce::Point<float> canvasPoint) { clickOrDrag (map, onScreen (canvasPoint), onScreen (canvasPoint)); }
    };

    // Renders over a fixed opaque background colour, so every pixel of the result is opaque and
    // can be compared with exact colours.
    juce::Image renderMap (RoutingMapComponent& map)
    {
        return renderImage (map.getWidth(), map.getHeight(), [&map] (juce::Graphics& g) { map.paint (g); },
                            juce::Colour (0xff12294a));
    }
}

TEST (RoutingMap, CanvasIsScaledToFitAndCentred)
{
    // The expectations follow a fit-and-centre rule. At 1468 x 586 the scale is min(1468/734,
    // 586/586) = 1, and the spare width of 734 is split to give dx 367. At 367 x 586 the scale is
    // 0.5, the canvas is 293 tall, and half of the spare 293 gives dy 146.5.
    const struct { juce::Point<int> size; float scale, dx, dy; } cases[] = {
        { { 734, 586 }, 1.0f, 0.0f, 0.0f },
        { { 1468, 586 }, 1.0f, 367.0f, 0.0f },
        { { 367, 586 }, 0.5f, 0.0f, 146.5f },
        { { 1468, 1172 }, 2.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        RoutingMapComponent map;
        map.setSize (c.size.x, c.size.y);
        const auto t = map.getCanvasTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.size.x << " x " << c.size.y;
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        // The off-diagonal terms are zero: there is no rotation or shear.
        EXPECT_FLOAT_EQ (t.mat01, 0.0f);
        EXPECT_FLOAT_EQ (t.mat10, 0.0f);
        EXPECT_FLOAT_EQ (t.mat02, c.dx);
        EXPECT_FLOAT_EQ (t.mat12, c.dy);
    }
}

TEST (RoutingMap, EveryNodePicksItsChannelAtItsCentre)
{
    RoutingMapComponent reference;
    // This is asserted so that the indexed loop below cannot read past expectedNodes.
    ASSERT_EQ (reference.getNodes().size(), std::size (expectedNodes));
    for (size_t i = 0; i < std::size (expectedNodes); ++i)
    {
        const auto& node = reference.getNodes()[i];
        const auto& expected = expectedNodes[i];
        EXPECT_EQ (node.id, expected.id);
        EXPECT_EQ (node.label, expected.label);
        EXPECT_EQ (node.bounds, expected.bounds) << expected.id;
        EXPECT_EQ (node.isChannel, expected.isChannel) << expected.id;
        EXPECT_EQ (node.isMaster, expected.isMaster) << expected.id;
        // Exact float comparison is fine here because every expected size is a whole number.
        EXPECT_EQ (node.fontSize, expected.fontSize) << expected.id;
    }

    for (auto size : mapSizes)
    {
        PickedMap picked (size);
        juce::StringArray expectedPicks;
        for (const auto& expected : expectedNodes)
        {
            // Bus and Master nodes are expected to report their ids too, even though isChannel is
            // false for them. Because the expected list is in node order, the order of the
            // callbacks is checked as well.
            picked.click (expected.bounds.getCentre());
            expectedPicks.add (expected.id);
        }
        EXPECT_EQ (picked.picks, expectedPicks) << size.x << " x " << size.y;
    }
}

TEST (RoutingMap, NothingElsePicks)
{
    // None of these points lies in a node. For example, y 95 falls in the 6-pixel gap between Kick
    // (62 to 92) and Snare (98 to 128), and the caption points at x 218 sit at y values that no
    // channel node covers.
    const juce::Point<float> canvasPoints[] = {
        { 218, 414 }, { 218, 462 }, { 218, 548 },   // the three captions
        { 367, 29 },                                // the title
        { 367, 53 },                                // the subtitle
        { 67, 165 },                                // the speech bubble
        { 72, 267 },                                // the mascot
        { 304, 77 }, { 563, 203 }, { 430, 371 },    // arrows
        { 10, 10 }, { 725, 580 }, { 218, 95 },      // empty canvas, including between two drum nodes
    };
    for (auto size : mapSizes)
    {
        PickedMap picked (size);
        for (auto p : canvasPoints)
            picked.click (p);
        EXPECT_TRUE (picked.picks.isEmpty()) << size.x << " x " << size.y << ": " << picked.picks.joinIntoString (", ");

        // Outside the canvas on the wide map.
        if (size.x == 1468)
        {
            clickOrDrag (picked.map, { 100.0f, 300.0f }, { 100.0f, 300.0f });
            EXPECT_TRUE (picked.picks.isEmpty());
        }
    }
}

TEST (RoutingMap, DragsPickNothing)
{
    PickedMap picked ({ 734, 586 });
    // These are canvas points used directly as screen points, which works because the transform at
    // 734 x 586 is the identity.
    const auto kick = expectedNodes[0].bounds.getCentre();
    const auto master = expectedNodes[14].bounds.getCentre();

    // A drag from Kick to Master, then a 20-pixel drag that stays inside Kick; a release after
    // movement must pick nothing in both cases.
    clickOrDrag (picked.map, kick, master);
    clickOrDrag (picked.map, kick, kick + juce::Point<float> (20.0f, 0.0f));
    EXPECT_TRUE (picked.picks.isEmpty());

    // Pressing alone picks nothing either; the pick comes with the release.
    picked.map.mouseDown (mouseEventAt (picked.map, kick, kick, false));
    EXPECT_TRUE (picked.picks.isEmpty());
}

TEST (RoutingMap, RightAndBottomEdgesAreOutsideANode)
{
    // nodeIndexAt takes screen coordinates, so each rectangle is transformed first. The node
    // rectangles are half-open: the left and top edges and points 0.01 short of the right and
    // bottom edges hit the node, but the right and bottom edges themselves do not. At the narrow
    // size, Kick becomes (72, 177.5, 74, 15).
    for (auto size : mapSizes)
    {
        RoutingMapComponent map;
        map.setSize (size.x, size.y);
        const auto t = map.getCanvasTransform();
        for (int i = 0; i < (int) std::size (expectedNodes); ++i)
        {
            const auto r = expectedNodes[i].bounds.transformedBy (t);
            const auto c = r.getCentre();
            const auto context = juce::String (expectedNodes[i].id) + " at " + juce::String (size.x);
            EXPECT_EQ (map.nodeIndexAt ({ r.getX(), c.y }), i) << context;
            EXPECT_EQ (map.nodeIndexAt ({ c.x, r.getY() }), i) << context;
            EXPECT_EQ (map.nodeIndexAt ({ r.getRight() - 0.01f, c.y }), i) << context;
            EXPECT_EQ (map.nodeIndexAt ({ c.x, r.getBottom() - 0.01f }), i) << context;
            EXPECT_EQ (map.nodeIndexAt ({ r.getRight(), c.y }), -1) << context;
            EXPECT_EQ (map.nodeIndexAt ({ c.x, r.getBottom() }), -1) << context;
        }
    }
}

TEST (RoutingMap, HoverFollowsTheMouse)
{
    RoutingMapComponent map;
    map.setSize (734, 586);
    // repaints counts repaint calls made from here on.
    const auto repaints = countRepaints (map);
    const auto move = [&map] (juce::Point<float> p) { map.mouseMove (mouseEventAt (map, p, p, false)); };

    // (200, 77) lies inside Kick, which spans 144 to 292 by 62 to 92 at scale 1.
    move ({ 200, 77 });
    EXPECT_EQ (map.getHoveredNode(), 0);
    EXPECT_EQ (map.getMouseCursor(), juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (*repaints, 1);

    move ({ 250, 80 });
    EXPECT_EQ (*repaints, 1) << "moving within one node repaints nothing";

    // (600, 300) lies inside Master (574 to 718 by 62 to 568), which is index 14.
    move ({ 600, 300 });
    EXPECT_EQ (map.getHoveredNode(), 14);
    EXPECT_EQ (*repaints, 2);

    move ({ 10, 10 });
    EXPECT_EQ (map.getHoveredNode(), -1);
    EXPECT_EQ (map.getMouseCursor(), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (*repaints, 3);

    // (200, 113) lies in Snare. Hovering it makes the fourth repaint, and mouseExit clears the
    // hover with the fifth.
    move ({ 200, 113 });
    EXPECT_EQ (map.getHoveredNode(), 1);
    map.mouseExit (mouseEventAt (map, { -5, 113 }, { -5, 113 }, false));
    EXPECT_EQ (map.getHoveredNode(), -1);
    EXPECT_EQ (*repaints, 5);
}

TEST (RoutingMap, HoveredNodeIsHighlighted)
{
    RoutingMapComponent map;
    map.setSize (734, 586);
    // (165, 70) is inside Kick and (330, 80) is inside Drum Bus. An unhovered Kick is expected in
    // cream blended 7% toward black.
    const juce::Point<int> inKick (165, 70), inDrumBus (330, 80);
    const auto before = renderMap (map);
    EXPECT_EQ (before.getPixelAt (inKick.x, inKick.y), creamColour().interpolatedWith (juce::Colours::black, 0.07f));

    map.mouseMove (mouseEventAt (map, { 200, 77 }, { 200, 77 }, false));
    EXPECT_EQ (renderMap (map).getPixelAt (inKick.x, inKick.y), accentColour());

    // (430, 200) is inside Drum Bus. Kick goes back to its unhovered colour, and the bus must get
    // brighter by more than 0.1.
    map.mouseMove (mouseEventAt (map, { 430, 200 }, { 430, 200 }, false));
    const auto busLit = renderMap (map);
    EXPECT_EQ (busLit.getPixelAt (inKick.x, inKick.y), before.getPixelAt (inKick.x, inKick.y));
    EXPECT_GT (busLit.getPixelAt (inDrumBus.x, inDrumBus.y).getBrightness(),
               before.getPixelAt (inDrumBus.x, inDrumBus.y).getBrightness() + 0.1f);
}

TEST (RoutingMap, DrawsSeventeenArrows)
{
    RoutingMapComponent map;
    map.setSize (734, 586);
    std::vector<juce::Rectangle<float>> shafts;
    // White rectangles exactly 3 pixels tall are taken to be arrow shafts.
    for (const auto& d : only (recordDraws (734, 586, [&map] (juce::Graphics& g) { map.paint (g); }), Kind::rect))
        if (d.colour == juce::Colours::white && d.bounds.getHeight() == 3.0f)
            shafts.push_back (d.bounds);

    std::vector<juce::Rectangle<float>> expected;
    // Each shaft starts at x1, is centred on y, and stops 6 pixels short of x2, leaving room for
    // the head. For example, arrow(295, 77, 316) gives (295, 75.5, 15, 3), which ends at 310.
    const auto arrow = [&expected] (float x1, float y, float x2) { expected.push_back ({ x1, y - 1.5f, x2 - x1 - 6.0f, 3.0f }); };
    // There are eight drum-channel arrows, one Drum Bus to Master arrow, and Bass and Vocal arrows
    // into Master. The three lower buses each get an arrow in and an arrow out, 19 below the bus
    // top, making 17 in all.
    for (int i = 0; i < 8; ++i)
        arrow (295, 77.0f + 36.0f * (float) i, 316);
    arrow (555, 203, 574);
    arrow (295, 371, 574);
    arrow (295, 505, 574);
    for (float top : { 394.0f, 442.0f, 528.0f })
    {
        arrow (295, top + 19, 316);
        arrow (555, top + 19, 574);
    }
    EXPECT_EQ (shafts, expected);

    // The head carries on past the shaft's end (x 310) to the tip at 316, wider than the shaft.
    const auto image = renderMap (map);
    // (312, 77) is past the shaft's end at 310. (310, 74) is outside the shaft's 75.5 to 78.5
    // band, so white there can only come from the wider head.
    EXPECT_EQ (image.getPixelAt (312, 77), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (310, 74), juce::Colours::white);
}

TEST (RoutingMap, CaptionsCarryTheMiddleDot)
{
    RoutingMapComponent map;
    const auto& labels = map.getLabels();
    ASSERT_EQ (labels.size(), 3u);
    const auto middleDot = juce::String::charToString ((juce::juce_wchar) 0xb7);
    EXPECT_EQ (labels[0].text, "Guitar " + middleDot + " Synth Pad\nPiano");
    EXPECT_EQ (labels[1].text, "Guitar Solo " + middleDot + " Riff\nHook Melody");
    EXPECT_EQ (labels[2].text, "Vocal Double\nChorus Voice");
    // Each caption sits left of the bus it names, at x 150 and 136 wide, with the same top and
    // 40-pixel height as that bus.
    EXPECT_EQ (labels[0].area, juce::Rectangle<float> (150, 394, 136, 40));
    EXPECT_EQ (labels[1].area, juce::Rectangle<float> (150, 442, 136, 40));
    EXPECT_EQ (labels[2].area, juce::Rectangle<float> (150, 528, 136, 40));
}

TEST (RoutingMap, PaintingAnEmptyMapIsHarmless)
{
    RoutingMapComponent map;
    // With zero width, paint records no draw calls at all, and no point finds a node, not even the
    // origin.
    map.setSize (0, 586);
    EXPECT_TRUE (recordDraws (10, 10, [&map] (juce::Graphics& g) { map.paint (g); }).empty());
    EXPECT_EQ (map.nodeIndexAt ({ 0.0f, 0.0f }), -1);
}
