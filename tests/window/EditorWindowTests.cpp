#include "ui/QuillonScalableEditor.h"

#include "support/EditorTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // The centre of a child of the main editor, in the window's pixels.
    juce::Point<float> centreInWindow (QuillonScalableEditor& editor, juce::Component& child)
    {
        return editor.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }
}

TEST (EditorWindow, StoredZoomOpensTheWindowAtItsSize)
{
    EditorTestEnvironment env;
    env.writeUiScale ("1.5");
    QuillonScalableEditor editor (env.processor);   // the display's real user area
    openInWindow (editor);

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
    EXPECT_EQ (editor.getMainEditor().getTempoEditor().getText(), "121");
}

TEST (EditorWindow, EmptyTempoCalculateTakesTheKeyboardFocus)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor);
    openInWindow (editor);
    auto& main = editor.getMainEditor();
    auto& tempo = main.getTempoEditor();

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
    main.getCalculateButton().grabKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_EQ (tempo.getText(), "50");
}
