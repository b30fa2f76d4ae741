/*
 * Checks the per-room panel. Each of the processor's seven room descriptors gets a panel with a
 * child label that carries the same send/return advice text. The label is inset ten pixels from
 * the panel's edges. The panel paints nothing of its own, and clicking or dragging on it leaves
 * the processor's saved state and active room unchanged.
 */
#include "ui/RoomControlsComponent.h"

#include "core/PluginProcessor.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

TEST (RoomControls, EveryRoomExplainsTheSendReturnTrack)
{
    const juce::String expected =
        "This is a send/return reverb channel.\n"
        "\n"
        "Set this track to 100% wet and blend the desired amount into your mix by adjusting the return fader in your DAW.\n"
        "\n"
        "For best results, consider using a room tone removal plugin on your dry tracks before processing. This ensures "
        "the calculator's computed reverb values are heard as accurately as possible, without unwanted room ambience "
        "from the original recording.";

    QuillonPluginAudioProcessor processor;
    // ASSERT rather than EXPECT, so a wrong room count stops the test instead of letting the loop
    // below check too few or too many rooms.
    ASSERT_EQ (processor.roomDescriptors.size(), 7u);
    for (const auto& room : processor.roomDescriptors)
    {
        RoomControlsComponent panel (processor, room);
        const auto& label = panel.getTextLabel();
        // Streaming the room name makes a failure say which descriptor's panel had the wrong text.
        EXPECT_EQ (label.getText(), expected) << room.name;
        EXPECT_EQ (label.getJustificationType(), juce::Justification::topLeft);
        EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 0.5f);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFFF));
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.getParentComponent(), &panel);
    }
}

TEST (RoomControls, TextFillsThePanelLessTenPixels)
{
    QuillonPluginAudioProcessor processor;
    RoomControlsComponent panel (processor, processor.roomDescriptors.front());

    // Each case is a panel size and the expected label bounds. For 720 x 530 the label is 700 x
    // 510 at (10, 10). For 25 x 12 the width is 25 - 20 = 5, and the height, which would be 12 -
    // 20 = -8, is expected as 0. A zero-sized panel also gives 0 x 0, never a negative size.
    const struct { int w, h; juce::Rectangle<int> label; } cases[] {
        { 720, 530, { 10, 10, 700, 510 } },
        { 25, 12, { 10, 10, 5, 0 } },
        { 0, 0, { 10, 10, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getTextLabel().getBounds(), c.label) << c.w << "x" << c.h;
    }
}

TEST (RoomControls, PaintsNothingOfItsOwnAndLeavesTheProcessorAlone)
{
    QuillonPluginAudioProcessor processor;
    // Room 2 is selected first, so the final index check shows the panel did not switch rooms.
    processor.selectRoom (2);
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    RoomControlsComponent panel (processor, processor.roomDescriptors[2]);
    panel.setSize (400, 200);
    // One press and release in place, then one real drag, both going through the panel's mouse
    // handlers.
    clickOrDrag (panel, { 100.0f, 100.0f }, { 100.0f, 100.0f });
    clickOrDrag (panel, { 100.0f, 100.0f }, { 300.0f, 120.0f });

    const auto image = renderImage (400, 200, [&panel] (juce::Graphics& g) { panel.paint (g); });
    // Zero differing pixels against a freshly cleared image of the same size means paint drew
    // nothing.
    EXPECT_EQ (countDifferingPixels (image, juce::Image (juce::Image::ARGB, 400, 200, true)), 0);

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    // The saved state must match byte for byte, so the clicks changed nothing that
    // getStateInformation records.
    EXPECT_EQ (before, after);
    EXPECT_EQ (processor.activeTrackKind, ActiveTrackKind::room);
    EXPECT_EQ (processor.activeRoomIndex, 2);
}
