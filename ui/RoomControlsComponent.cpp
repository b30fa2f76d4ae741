/*
 * Shows the fixed send/return explanation in one white label, inset 10 pixels; neither constructor
 * argument is used.
 */
#include "ui/RoomControlsComponent.h"

#include <algorithm>

const char* const RoomControlsComponent::explanation =
    "This is a send/return reverb channel.\n\n"
    "Set this track to 100% wet and blend the desired amount into your mix by adjusting the return fader in "
    "your DAW.\n\n"
    "For best results, consider using a room tone removal plugin on your dry tracks before processing. This "
    "ensures the calculator's computed reverb values are heard as accurately as possible, without unwanted "
    "room ambience from the original recording.";

RoomControlsComponent::RoomControlsComponent (QuillonPluginAudioProcessor&, const RoomDescriptor&)
{
    text.setText (explanation, juce::dontSendNotification);
    text.setJustificationType (juce::Justification::topLeft);
    // The label may squeeze text to half its width before it truncates.
    text.setMinimumHorizontalScale (0.5f);
    text.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    addAndMakeVisible (text);
}

void RoomControlsComponent::resized()
{
    // Clamped at zero, so a panel under 20 pixels gets an empty label instead of a negative size.
    text.setBounds (10, 10, std::max (0, getWidth() - 20), std::max (0, getHeight() - 20));
}
