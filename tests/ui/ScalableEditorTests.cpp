/*
 * Checks the scalable wrapper editor. A zoom read from the stored UI scale file sets the opening
 * size. That zoom is clamped between 0.7 and 2, and on opening it is further limited by what fits
 * on the screen. A user resize sets the scale, which is applied to the main editor as a transform
 * and written back to the file with three decimals. Switching pages keeps the zoom while the size
 * and aspect ratio follow the new page's design size. Each case uses its own
 * EditorTestEnvironment.
 */
#include "ui/QuillonScalableEditor.h"

#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST (ScalableEditor, StoredZoomSetsTheOpeningSize)
{
    // The song page is 760 x 470 at zoom 1.
    const struct { const char* text; int width, height; } cases[] = {
        { "1.5", 1140, 705 },
        { "1.25", 950, 588 },
        { "  1.25  \n", 950, 588 },
        { "0.5", 532, 329 },          // below the stored floor 0.7
        { "0.7", 532, 329 },
        { "3", 1520, 940 },           // above the ceiling 2
        { "inf", 1520, 940 },
        { "0", 760, 470 },
        { "-1", 760, 470 },
        { "nan", 760, 470 },
        { "word", 760, 470 },
        { "", 760, 470 },
        { "1,5", 760, 470 },          // the comma ends the number at 1
        { "1.5.2", 1140, 705 },
    };
    for (const auto& c : cases)
    {
        EditorTestEnvironment env;
        env.writeUiScale (c.text);
        QuillonScalableEditor editor (env.processor, largeScreen());
        EXPECT_EQ (editor.getWidth(), c.width) << '"' << c.text << '"';
        EXPECT_EQ (editor.getHeight(), c.height) << '"' << c.text << '"';
        // The main editor always keeps the 760 x 470 design bounds; only its transform carries the
        // zoom.
        EXPECT_EQ (editor.getMainEditor().getBounds(), juce::Rectangle<int> (0, 0, 760, 470));
    }
}

TEST (ScalableEditor, UnusableZoomFilesOpenAtOneAndAreLeftAlone)
{
    {
        EditorTestEnvironment env;   // no file at all
        QuillonScalableEditor editor (env.processor, largeScreen());
        EXPECT_EQ (editor.getWidth(), 760);
        // Opening without a file does not create one.
        EXPECT_FALSE (getUiScaleFile().exists());
    }
    {
        EditorTestEnvironment env;   // a folder where the file should be
        getUiScaleFile().createDirectory();
        QuillonScalableEditor editor (env.processor, largeScreen());
        EXPECT_EQ (editor.getWidth(), 760);
        EXPECT_TRUE (getUiScaleFile().isDirectory());
    }
    {
        // A huge file that starts like a zoom: not read, and not rewritten by opening.
        EditorTestEnvironment env;
        // The text starts with a valid zoom, but the file is over a megabyte. It is expected to be
        // skipped, so the editor opens at 1, and the unchanged size shows opening did not rewrite
        // it.
        const auto huge = "1.5" + juce::String::repeatedString (" ", 1 << 20);
        env.writeUiScale (huge);
        QuillonScalableEditor editor (env.processor, largeScreen());
        EXPECT_EQ (editor.getWidth(), 760);
        EXPECT_EQ (getUiScaleFile().getSize(), (juce::int64) huge.length());
    }
}

TEST (ScalableEditor, ScreenLimitsTheOpeningZoomButNotTheStoredOne)
{
    EditorTestEnvironment env;
    env.processor.setSongInfo (SongInfo {});   // a report: the editor opens on the 760 x 612 results page
    env.writeUiScale ("1.5");

    {
        // min (0.9 x 680 / 612, 0.95 x 1280 / 760) = 1.0
        QuillonScalableEditor editor (env.processor, screenOfSize (1280, 680));
        EXPECT_EQ (editor.getBounds().getWidth(), 760);
        EXPECT_EQ (editor.getHeight(), 612);
        // The window opened at 1.0 to fit the screen, but getScale and the file both keep the
        // stored 1.5.
        EXPECT_FLOAT_EQ (editor.getScale(), 1.5f);
        EXPECT_EQ (getUiScaleFile().loadFileAsString(), "1.5");
    }
    {
        // A screen too small for even 0.42 still opens at 0.42.
        QuillonScalableEditor editor (env.processor, screenOfSize (200, 100));
        // 760 x 0.42 = 319.2 and 612 x 0.42 = 257.04, so the fit limit never goes below 0.42, even
        // though that is under the 0.7 floor for stored zooms.
        EXPECT_EQ (editor.getWidth(), 319);
        EXPECT_EQ (editor.getHeight(), 257);
    }
    {
        // No display: no fit limit.
        QuillonScalableEditor editor (env.processor, [] { return std::optional<juce::Rectangle<int>>(); });
        // 760 x 1.5 = 1140 and 612 x 1.5 = 918.
        EXPECT_EQ (editor.getWidth(), 1140);
        EXPECT_EQ (editor.getHeight(), 918);
    }
}

TEST (ScalableEditor, UserResizeStoresTheZoom)
{
    // The scale follows the width, and the 600 height plays no part. For example, 938 / 760 =
    // 1.2342105, stored rounded as "1.234". 400 is clamped up to 0.7 and 2000 down to 2.
    const struct { int width; float scale; const char* stored; } cases[] = {
        { 938, 1.2342105f, "1.234" },
        { 950, 1.25f, "1.250" },
        { 400, 0.7f, "0.700" },       // a host may set less than the constrainer allows
        { 2000, 2.0f, "2.000" },
    };
    for (const auto& c : cases)
    {
        EditorTestEnvironment env;
        QuillonScalableEditor editor (env.processor, largeScreen());
        editor.setSize (c.width, 600);
        EXPECT_FLOAT_EQ (editor.getScale(), c.scale) << c.width;
        EXPECT_EQ (getUiScaleFile().loadFileAsString(), c.stored) << c.width;
        EXPECT_FLOAT_EQ (editor.getMainEditor().getTransform().mat00, c.scale);
        EXPECT_FLOAT_EQ (editor.getMainEditor().getTransform().mat11, c.scale);
    }
}

TEST (ScalableEditor, PageSwitchKeepsTheZoomAndFollowsTheDesignSize)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor, largeScreen());
    auto& main = editor.getMainEditor();

    editor.setSize (988, 611);   // 760 x 1.3
    ASSERT_FLOAT_EQ (editor.getScale(), 1.3f);

    main.setPage (EditorPage::results);
    EXPECT_EQ (editor.getWidth(), 988);
    // 612 x 1.3 = 795.6, which rounds to 796.
    EXPECT_EQ (editor.getHeight(), 796);
    EXPECT_FLOAT_EQ (editor.getScale(), 1.3f);
    EXPECT_EQ (getUiScaleFile().loadFileAsString(), "1.300");

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 760.0 / 612.0);
    // The limits are the design size at 0.7 and at 2: 760 x 0.7 = 532, 612 x 0.7 = 428.4 (expected
    // as 428), and 1520 x 1224 at the top.
    EXPECT_EQ (constrainer->getMinimumWidth(), 532);
    EXPECT_EQ (constrainer->getMinimumHeight(), 428);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1520);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1224);

    main.setPage (EditorPage::songInput);
    EXPECT_EQ (editor.getWidth(), 988);
    // Going back to the song page restores 470 x 1.3 = 611 and its own aspect ratio.
    EXPECT_EQ (editor.getHeight(), 611);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 760.0 / 470.0);
}

TEST (ScalableEditor, ResizeCornerRefusesLessThanTheStoredFloor)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor, largeScreen());
    ASSERT_TRUE (editor.isResizable());

    // What a drag of the corner does: the constrainer limits the proposed bounds.
    auto bounds = juce::Rectangle<int> (0, 0, 300, 186);
    // The flags stretch the bottom and right but not the top and left, as a bottom-right corner
    // drag does. The proposed 300 x 186 must be raised to at least the 0.7 floor of 532 x 329.
    editor.getConstrainer()->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
    EXPECT_GE (bounds.getWidth(), 532);
    EXPECT_GE (bounds.getHeight(), 329);
}

TEST (ScalableEditor, ProcessorCreatesTheScalableEditor)
{
    EditorTestEnvironment env;
    // The unique_ptr owns the editor returned by createEditor and deletes it at the end of the
    // test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (env.processor.createEditor());
    auto* scalable = dynamic_cast<QuillonScalableEditor*> (editor.get());
    ASSERT_NE (scalable, nullptr);
    EXPECT_EQ (scalable->getMainEditor().getCurrentPage(), EditorPage::songInput);
}
