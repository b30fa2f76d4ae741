/*
 * Drives the scalable editor in a real desktop window and checks the results: zoomed sizes, page
 * navigation, role picks from the routing map, keyboard focus, the processor's audio and tooltips.
 * Clicks, drags and hovers are sent in window pixels. Each test builds a fresh
 * EditorTestEnvironment, constructs the editor on its processor and puts it on the desktop with
 * WindowOnDesktop. Points given in a child's or in the map canvas's coordinates are converted into
 * the outer editor's coordinates before use. Zoom comes from the stored UI scale, so window sizes
 * are the main editor's design size times that scale.
 */
#include "ui/QuillonScalableEditor.h"

#include "support/EditorTestSupport.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // The centre of a child of the main editor, in the window's pixels.
    juce::Point<float> centreInWindow (QuillonScalableEditor& editor, juce::Component& child)
    {
        // getLocalPoint accounts for the zoom transform between the outer editor and the main
        // editor, so the result is in window pixels rather than the child's design pixels.
        return editor.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }
}

// At a stored scale of 1.5 the 760 x 470 design opens as a 1140 x 705 window (760 * 1.5, 470 *
// 1.5), while the main editor's own bounds stay in design pixels.
TEST (EditorWindow, StoredZoomOpensTheWindowAtItsSize)
{
    EditorTestEnvironment env;
    env.writeUiScale ("1.5");
    QuillonScalableEditor editor (env.processor);   // the display's real user area
    const WindowOnDesktop window (editor);

    const auto screen = primaryDisplayUserArea();
    ASSERT_TRUE (screen.has_value());
    ASSERT_GE (screen->getWidth(), 1200);   // the test server's screen is 1920 x 1080
    ASSERT_GE (screen->getHeight(), 790);

    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getBounds().getWidth(), 1140);
    EXPECT_EQ (peer->getBounds().getHeight(), 705);
    EXPECT_EQ (editor.getMainEditor().getBounds(), juce::Rectangle<int> (0, 0, 760, 470));

    // A click on a zoomed child lands on it: "+" steps the tempo.
    clickInWindow (editor, centreInWindow (editor, editor.getMainEditor().getTempoUpButton()));
    // A single click on the up button moves the tempo to 121, showing that the zoomed click
    // reached the button and not a point offset by the scale.
    EXPECT_EQ (editor.getMainEditor().getTempoEditor().getText(), "121");
}

// An editor reopening on a channel page takes the channel's size only once it is on screen:
// before a host attaches the window, the queued resize would run on the plug-in's own thread.
TEST (EditorWindow, ReopenedChannelPageTakesItsSizeOnceOnScreen)
{
    EditorTestEnvironment env;
    env.processor.setSongInfo (SongInfo {});
    roles::select (env.processor, "Vocal");
    QuillonScalableEditor editor (env.processor);
    auto& main = editor.getMainEditor();
    ASSERT_EQ (main.getCurrentPage(), EditorPage::channelDetail);

    // Messages are dispatched while no window exists, yet the page keeps its 760 x 612 size, so
    // the queued channel resize has not taken effect off screen.
    EXPECT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 760, 612));

    // Putting the editor on the desktop applies the Vocal page's 1130 x 260 design size from the
    // table below; with no stored scale the outer editor matches it exactly.
    const WindowOnDesktop window (editor);
    EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 1130, 260));
    EXPECT_EQ (editor.getBounds().getWidth(), 1130);
    EXPECT_EQ (editor.getBounds().getHeight(), 260);
}

TEST (EditorWindow, EmptyTempoCalculateTakesTheKeyboardFocus)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor);
    const WindowOnDesktop window (editor);
    auto& main = editor.getMainEditor();
    auto& tempo = main.getTempoEditor();

    // With an empty tempo and focus elsewhere, Calculate must stay on the song input page, leave
    // the song unset and move focus to the tempo field.
    tempo.setText ({}, false);
    main.getCalculateButton().grabKeyboardFocus();
    ASSERT_FALSE (tempo.hasKeyboardFocus (true));
    clickInWindow (editor, centreInWindow (editor, main.getCalculateButton()));
    EXPECT_TRUE (tempo.hasKeyboardFocus (true));
    EXPECT_EQ (main.getCurrentPage(), EditorPage::songInput);
    EXPECT_FALSE (env.processor.songInfo.isSet);

    // Leaving the field tidies what was typed.
    tempo.setText ("45", false);
    ASSERT_TRUE (tempo.hasKeyboardFocus (true));
    // Moving focus away and dispatching messages lets the field's tidy-up run, after which 45 is
    // expected to read back as 50.
    main.getCalculateButton().grabKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_EQ (tempo.getText(), "50");
}

namespace
{
    // One row per map node: the node id to click, the track kind and strip index the processor
    // should then report (-1 for the master), and the page's design width and height.
    struct NodeCase
    {
        const char* name;
        ActiveTrackKind kind;
        int strip;
        int width, height;
    };

    // Every node of the map with the role it selects and the channel page's design size.
    const NodeCase mapNodes[] = {
        { "Kick", ActiveTrackKind::channelStrip, 6, 650, 260 },
        { "Snare", ActiveTrackKind::channelStrip, 7, 890, 260 },
        { "Hihat", ActiveTrackKind::channelStrip, 8, 410, 260 },
        { "Tom 1", ActiveTrackKind::channelStrip, 9, 530, 260 },
        { "Tom 2", ActiveTrackKind::channelStrip, 10, 530, 260 },
        { "Tom 3", ActiveTrackKind::channelStrip, 11, 530, 260 },
        { "Tom 4", ActiveTrackKind::channelStrip, 12, 530, 260 },
        { "Overhead", ActiveTrackKind::channelStrip, 13, 530, 260 },
        { "Bass", ActiveTrackKind::channelStrip, 2, 770, 260 },
        { "Vocal", ActiveTrackKind::channelStrip, 0, 1130, 260 },
        { "Drum Bus", ActiveTrackKind::channelStrip, 5, 410, 260 },
        { "Instrument Bus", ActiveTrackKind::channelStrip, 3, 530, 260 },
        { "Melody Bus", ActiveTrackKind::channelStrip, 4, 830, 260 },
        { "Backing Vocals Bus", ActiveTrackKind::channelStrip, 1, 530, 260 },
        { "Master", ActiveTrackKind::master, -1, 680, 590 },
    };

    // Maps a point in the routing map's canvas coordinates through the map's canvas transform into
    // map-local coordinates, then into the outer editor's coordinates for clicking.
    juce::Point<float> canvasPointInWindow (QuillonScalableEditor& editor, juce::Point<float> canvasPoint)
    {
        auto& map = editor.getMainEditor().getRoutingMap();
        return editor.getLocalPoint (&map, canvasPoint.transformedBy (map.getCanvasTransform()));
    }

    juce::Point<float> nodeInWindow (QuillonScalableEditor& editor, const juce::String& id)
    {
        for (const auto& node : editor.getMainEditor().getRoutingMap().getNodes())
            if (node.id == id)
                return canvasPointInWindow (editor, node.bounds.getCentre());
        // An unknown id records a non-fatal failure and returns the origin, so the caller's loop
        // goes on with the other nodes.
        ADD_FAILURE() << "no node " << id;
        return {};
    }

    // Largest difference between noise in and what the processor made of it.
    double processNoise (QuillonPluginAudioProcessor& processor)
    {
        // The buffer spans every input channel so processBlock sees its full layout, but only the
        // first two get noise; main wraps those two channels' memory without copying, so the noise
        // and the processed output both land in buffer.
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512), input;
        juce::MidiBuffer midi;
        double difference = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            // Clearing each block keeps the channels beyond the first two silent.
            buffer.clear();
            juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 512);
            signals::noise (main, 0.25f, 7u + (uint32_t) block);
            // The input is copied before processing; each block uses a different seed, 7 through
            // 14, so the eight blocks carry different noise.
            input.makeCopyOf (main);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const auto out = main.getSample (ch, i);
                    // A NaN or infinity is returned at once as infinity, since inside std::max a
                    // NaN could be dropped because comparisons with it are false.
                    if (! std::isfinite (out))
                        return std::numeric_limits<double>::infinity();
                    difference = std::max (difference, (double) std::abs (out - input.getSample (ch, i)));
                }
        }
        // Zero means every sample came out identical to its input.
        return difference;
    }
}

TEST (EditorWindow, EveryMapNodeClickedSelectsItsRoleAndPage)
{
    // The same walk runs at scale 1.0 and 1.5, each with a fresh environment and editor; z is the
    // parsed scale used for the expected window sizes.
    for (const auto* zoom : { "1.0", "1.5" })
    {
        EditorTestEnvironment env;
        env.writeUiScale (zoom);
        const auto z = juce::String (zoom).getFloatValue();
        // Preparing with 512-sample blocks matches the block size processNoise sends.
        env.processor.prepareToPlay (48000.0, 512);
        QuillonScalableEditor editor (env.processor);
        const WindowOnDesktop window (editor);
        auto& main = editor.getMainEditor();
        // calculate() reaches the results page, where the routing map is shown.
        main.calculate();
        ASSERT_EQ (main.getCurrentPage(), EditorPage::results);

        // Before any pick the audio passes unchanged.
        EXPECT_EQ (processNoise (env.processor), 0.0);

        // All nodes are visited in one editor, so each pick starts from the results page that the
        // previous back click left.
        for (const auto& node : mapNodes)
        {
            SCOPED_TRACE (juce::String (node.name) + " at zoom " + zoom);
            clickInWindow (editor, nodeInWindow (editor, node.name));

            EXPECT_EQ (main.getCurrentPage(), EditorPage::channelDetail);
            EXPECT_EQ (env.processor.activeTrackType, node.name);
            EXPECT_EQ (env.processor.activeTrackKind, node.kind);
            EXPECT_EQ (env.processor.activeStripIndex, node.strip);
            EXPECT_EQ (main.getDetailTitle().getText(), node.name);
            EXPECT_EQ (main.getWidth(), node.width);
            EXPECT_EQ (main.getHeight(), node.height);
            // The window width is the design width times the scale, e.g. Snare's 890 at 1.5 gives
            // 1335.
            EXPECT_EQ (editor.getWidth(), juce::roundToInt ((float) node.width * z));
            const auto strip = node.kind == ActiveTrackKind::channelStrip;
            EXPECT_EQ (main.getStripControls() != nullptr, strip);
            EXPECT_EQ (main.getMasterControls() != nullptr, ! strip);
            ASSERT_NE (main.getControlsPanel(), nullptr);
            EXPECT_TRUE (main.getControlsPanel()->isShowing());

            // After a pick the processor must change the noise by more than 0.001 somewhere and
            // stay finite.
            const auto difference = processNoise (env.processor);
            EXPECT_TRUE (std::isfinite (difference));
            EXPECT_GT (difference, 1.0e-3);

            clickInWindow (editor, centreInWindow (editor, main.getBackButton()));
            ASSERT_EQ (main.getCurrentPage(), EditorPage::results);
            // Going back restores the results page height: 612 design pixels, 918 at 1.5.
            EXPECT_EQ (editor.getHeight(), juce::roundToInt (612.0f * z));
        }
    }
}

TEST (EditorWindow, DragsAndClicksBesideTheNodesChangeNothing)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor);
    const WindowOnDesktop window (editor);
    auto& main = editor.getMainEditor();
    main.calculate();

    // Press on one point and release on another: Kick to Snare, then Bass dragged 30 pixels right;
    // neither gesture may count as a click on a node.
    clickInWindow (editor, nodeInWindow (editor, "Kick"), nodeInWindow (editor, "Snare"));
    clickInWindow (editor, nodeInWindow (editor, "Bass"), nodeInWindow (editor, "Bass") + juce::Point<float> (30, 0));
    clickInWindow (editor, canvasPointInWindow (editor, { 300, 30 }));    // the title
    clickInWindow (editor, canvasPointInWindow (editor, { 563, 300 }));   // between the buses and the master
    clickInWindow (editor, canvasPointInWindow (editor, { 60, 580 }));    // below the badge
    // None of the gestures left the results page or selected a track.
    EXPECT_EQ (main.getCurrentPage(), EditorPage::results);
    EXPECT_EQ (env.processor.activeTrackKind, ActiveTrackKind::none);
    EXPECT_TRUE (env.processor.activeTrackType.isEmpty());
}

TEST (EditorWindow, BadgeAndBackButtonsNavigate)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor);
    const WindowOnDesktop window (editor);
    auto& main = editor.getMainEditor();
    // Calculating with 97 lands on results at 612 high; the field is then changed to 150 without
    // calculating again.
    main.getTempoEditor().setText ("97", false);
    clickInWindow (editor, centreInWindow (editor, main.getCalculateButton()));
    ASSERT_EQ (main.getCurrentPage(), EditorPage::results);
    EXPECT_EQ (editor.getHeight(), 612);

    main.getTempoEditor().setText ("150", false);
    // The song badge returns to song input with the calculated 97 back in the field, dropping the
    // unsent 150, and the window shrinks to 470.
    clickInWindow (editor, centreInWindow (editor, main.getSongBadge()));
    EXPECT_EQ (main.getCurrentPage(), EditorPage::songInput);
    EXPECT_EQ (main.getTempoEditor().getText(), "97");
    EXPECT_EQ (editor.getHeight(), 470);

    clickInWindow (editor, centreInWindow (editor, main.getBackButton()));
    EXPECT_EQ (main.getCurrentPage(), EditorPage::results);
}

namespace
{
    // Only direct children are searched, so a tooltip window nested deeper is not found.
    std::vector<juce::TooltipWindow*> tooltipWindowsOf (juce::Component& component)
    {
        std::vector<juce::TooltipWindow*> found;
        for (auto* child : component.getChildren())
            if (auto* tooltip = dynamic_cast<juce::TooltipWindow*> (child))
                found.push_back (tooltip);
        return found;
    }

    // What the tooltip window shows, and the same tip drawn directly by a look-and-feel.
    juce::Image snapshotOf (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // Draws the tip into a cleared image of the snapshot's format and size, so the two can be
    // compared pixel by pixel.
    juce::Image tipDrawnBy (juce::LookAndFeel& lookAndFeel, const juce::String& tip, const juce::Image& like)
    {
        juce::Image image (like.getFormat(), like.getWidth(), like.getHeight(), true);
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, tip, image.getWidth(), image.getHeight());
        return image;
    }
}

TEST (EditorWindow, HoveringAStepButtonShowsItsTipAtTheZoom)
{
    EditorTestEnvironment env;
    env.writeUiScale ("1.5");
    // Declared outside the editor's scope so that, once the editor is destroyed, the SafePointer
    // shows whether the tooltip window was deleted with it.
    juce::Component::SafePointer<juce::TooltipWindow> tooltip;
    {
        // Built with largeScreen(); the next assertion checks that the stored 1.5 is kept.
        QuillonScalableEditor editor (env.processor, largeScreen());
        const WindowOnDesktop window (editor);
        auto& main = editor.getMainEditor();
        ASSERT_FLOAT_EQ (editor.getScale(), 1.5f);

        // One tooltip window, inside the zoomed editor.
        ASSERT_TRUE (tooltipWindowsOf (editor).empty());
        // The tooltip window is a child of the main editor and not of the outer one, so it works
        // in design pixels and is zoomed with the page; it shares the main editor's look-and-feel.
        const auto tooltips = tooltipWindowsOf (main);
        ASSERT_EQ (tooltips.size(), 1u);
        tooltip = tooltips.front();
        EXPECT_FALSE (tooltip->isVisible());
        EXPECT_EQ (&tooltip->getLookAndFeel(), &main.getLookAndFeel());

        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        // The pointer's position is saved so it can be put back after the hovers.
        const auto restingPointer = mouse.getScreenPosition();

        const struct { juce::TextButton& button; const char* tip; } cases[] = {
            { main.getTempoDownButton(), "Tempo -1" },
            { main.getTempoUpButton(), "Tempo +1" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.tip);
            EXPECT_EQ (tooltip->getTipFor (c.button), c.tip);

            // Beside the centre, where an earlier test clicked: JUCE shows no tip at the point of
            // the last mouse press.
            const auto at = c.button.localPointToGlobal (c.button.getLocalBounds().getCentre() + juce::Point<int> (6, 5));
            hoverInWindow (editor, editor.getLocalPoint (nullptr, at).toFloat());

            // The tip is placed and sized in the editor's design pixels beside the pointer.
            const auto expected = main.getLookAndFeel().getTooltipBounds (c.tip, main.getLocalPoint (nullptr, at), main.getLocalBounds());
            // The tip appears after a delay, so the message loop runs until it is visible at the
            // bounds the look-and-feel computes for the hover point in main's coordinates, within
            // main's local bounds.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return tooltip->isVisible() && tooltip->getBounds() == expected; }))
                << "shown " << tooltip->isVisible() << " at " << tooltip->getBounds().toString() << ", expected " << expected.toString();

            // On the screen it is zoomed with the editor.
            const auto onScreen = tooltip->getScreenBounds();
            // One pixel of tolerance allows for rounding when scaling, e.g. a 61-pixel tip may
            // show as 91 or 92 pixels.
            EXPECT_NEAR (onScreen.getWidth(), 1.5 * expected.getWidth(), 1.0);
            EXPECT_NEAR (onScreen.getHeight(), 1.5 * expected.getHeight(), 1.0);

            const auto shown = snapshotOf (*tooltip);
            // The snapshot is taken at scale 1, so it holds the design-size tip and must match the
            // look-and-feel's own drawing exactly.
            EXPECT_EQ (countDifferingPixels (shown, tipDrawnBy (main.getLookAndFeel(), c.tip, shown)), 0);
        }

        mouse.setScreenPosition (restingPointer);
    }
    EXPECT_EQ (tooltip.getComponent(), nullptr) << "the tooltip window goes with the editor";
}
