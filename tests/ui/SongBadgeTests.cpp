#include "ui/SongBadge.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using Kind = RecordedDraw::Kind;

namespace
{
    std::vector<RecordedDraw> drawsOf (const SongBadge& badge, bool hovered)
    {
        return recordDraws (std::max (1, badge.getWidth()), std::max (1, badge.getHeight()),
                            [&] (juce::Graphics& g) { badge.paintBadge (g, hovered); });
    }

    // Glyph baselines grouped into the badge's four rows by the glyph's font height: the heading
    // uses a larger font than the lines, and lines follow one another downwards.
    std::vector<std::vector<float>> glyphRows (const std::vector<RecordedDraw>& draws)
    {
        std::vector<std::vector<float>> rows;
        float lastY = -1.0e9f;
        for (const auto& glyph : only (draws, Kind::glyph))
        {
            const auto y = glyph.bounds.getY();
            if (rows.empty() || std::abs (y - lastY) > 0.001f)
                rows.emplace_back();
            rows.back().push_back (y);
            lastY = y;
        }
        return rows;
    }
}

TEST (SongBadge, EditorSizedBadgeDrawsCardShadowAndOutline)
{
    SongBadge badge;
    badge.setSize (115, 109);
    const auto paths = only (drawsOf (badge, false), Kind::path);
    ASSERT_EQ (paths.size(), 3u);

    EXPECT_EQ (paths[0].colour, juce::Colours::black);
    EXPECT_EQ (paths[0].bounds, juce::Rectangle<float> (3.0f, 3.0f, 112.0f, 106.0f));
    EXPECT_EQ (paths[1].colour, juce::Colour (0xffffc925));
    EXPECT_EQ (paths[1].bounds, juce::Rectangle<float> (0.0f, 0.0f, 112.0f, 106.0f));
    // The 3-pixel outline of (1.5, 1.5, 109, 103) covers the card exactly.
    EXPECT_EQ (paths[2].colour, juce::Colours::black);
    EXPECT_NEAR (paths[2].bounds.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (paths[2].bounds.getRight(), 112.0f, 0.01f);
    EXPECT_NEAR (paths[2].bounds.getBottom(), 106.0f, 0.01f);
}

TEST (SongBadge, HoverLightsTheFace)
{
    SongBadge badge;
    badge.setSize (115, 109);
    EXPECT_EQ (only (drawsOf (badge, true), Kind::path)[1].colour, juce::Colour (0xffffd041));

    // Off screen nothing is under the mouse, so paint shows the plain face.
    const auto image = renderImage (115, 109, [&] (juce::Graphics& g) { badge.paint (g); });
    EXPECT_EQ (image.getPixelAt (8, 60), juce::Colour (0xffffc925));
}

TEST (SongBadge, SongTextsLandInTheirRows)
{
    // The texts the editor gives for a set song (120 BPM, A minor, 440 Hz) and for none.
    const struct { const char* lines[3]; std::vector<size_t> glyphsPerRow; } cases[] = {
        { { "120 BPM", "Am", "440 Hz" }, { 4, 6, 2, 5 } },
        { { "Not set", "", "" }, { 4, 6 } },
    };
    for (const auto& c : cases)
    {
        SongBadge badge;
        badge.setSize (115, 109);
        badge.setLines (c.lines[0], c.lines[1], c.lines[2]);
        EXPECT_EQ (badge.getLine1(), c.lines[0]);
        EXPECT_EQ (badge.getLine2(), c.lines[1]);
        EXPECT_EQ (badge.getLine3(), c.lines[2]);

        const auto rows = glyphRows (drawsOf (badge, false));
        ASSERT_EQ (rows.size(), c.glyphsPerRow.size()) << c.lines[0];
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ (rows[r].size(), c.glyphsPerRow[r]) << c.lines[0] << " row " << r;

        // The heading's baseline lies in its row (y 9 to 31), the first line's in y 31 to 53.
        EXPECT_GT (rows[0][0], 9.0f);
        EXPECT_LE (rows[0][0], 31.0f);
        EXPECT_GT (rows[1][0], 31.0f);
        EXPECT_LE (rows[1][0], 53.0f);
    }
}

TEST (SongBadge, LineRowsSplitTheRemainderIntoThirds)
{
    // Centred text in a row of height r starts r/2 lower than in a row of height 0, so the gap
    // between two baselines is the gap between the rows' tops plus half their height difference.
    const struct { int height; float rowTops[3]; float rowHeights[3]; } cases[] = {
        { 109, { 31.0f, 53.0f, 75.0f }, { 22.0f, 22.0f, 22.0f } },  // the editor's badge: R = 66
        { 53, { 31.0f, 34.0f, 37.0f }, { 3.0f, 3.0f, 4.0f } },      // R = 10: the last row takes the rest
        { 54, { 31.0f, 34.0f, 37.0f }, { 3.0f, 3.0f, 5.0f } },      // R = 11
    };
    for (const auto& c : cases)
    {
        SongBadge badge;
        badge.setSize (115, c.height);
        badge.setLines ("X", "X", "X");
        const auto rows = glyphRows (drawsOf (badge, false));
        ASSERT_EQ (rows.size(), 4u) << c.height;
        for (int k = 1; k < 3; ++k)
        {
            const auto expected = (c.rowTops[k] - c.rowTops[k - 1]) + (c.rowHeights[k] - c.rowHeights[k - 1]) / 2.0f;
            EXPECT_NEAR (rows[(size_t) k + 1][0] - rows[(size_t) k][0], expected, 0.01f) << c.height << " line " << k;
        }
    }
}

TEST (SongBadge, NarrowBadgeDrawsAZeroWidthCardAndNoText)
{
    for (int width : { 0, 1, 3 })
    {
        SongBadge badge;
        badge.setSize (width, 109);
        badge.setLines ("120 BPM", "Am", "440 Hz");
        const auto draws = drawsOf (badge, false);
        EXPECT_TRUE (only (draws, Kind::glyph).empty()) << width;
        const auto paths = only (draws, Kind::path);
        for (size_t i = 0; i < std::min<size_t> (2, paths.size()); ++i)
            EXPECT_EQ (paths[i].bounds.getWidth(), 0.0f) << width;
    }
}

TEST (SongBadge, ClickWithoutDragCallsOnClick)
{
    SongBadge badge;
    badge.setSize (115, 109);
    EXPECT_EQ (badge.getMouseCursor(), juce::MouseCursor::PointingHandCursor);

    // Without a callback a click is harmless.
    clickOrDrag (badge, { 50.0f, 50.0f }, { 50.0f, 50.0f });

    int clicks = 0;
    badge.onClick = [&clicks] { ++clicks; };

    badge.mouseDown (mouseEventAt (badge, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false));
    EXPECT_EQ (clicks, 0) << "pressing alone does nothing";
    badge.mouseUp (mouseEventAt (badge, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false));
    EXPECT_EQ (clicks, 1);

    clickOrDrag (badge, { 20.0f, 20.0f }, { 60.0f, 70.0f });
    EXPECT_EQ (clicks, 1) << "a drag released over the badge is not a click";
}

TEST (SongBadge, RepaintsOnHoverChangesAndEverySetLines)
{
    SongBadge badge;
    badge.setSize (115, 109);
    const auto repaints = countRepaints (badge);

    badge.setLines ("120 BPM", "Am", "440 Hz");
    badge.setLines ("120 BPM", "Am", "440 Hz");
    EXPECT_EQ (*repaints, 2) << "the same texts again still repaint";

    badge.mouseEnter (mouseEventAt (badge, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false));
    badge.mouseExit (mouseEventAt (badge, { -1.0f, 10.0f }, { 10.0f, 10.0f }, false));
    EXPECT_EQ (*repaints, 4);
}
