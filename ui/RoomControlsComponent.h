#pragma once

#include "core/Descriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuillonPluginAudioProcessor;

// The channel page of a room: no controls, only how to use a send/return reverb track. The text is
// the same for every room; the panel paints nothing itself, so the page background shows through.
class RoomControlsComponent : public juce::Component
{
public:
    static const char* const explanation;

    // Takes the processor and the room as the other panels do; neither changes what it shows.
    RoomControlsComponent (QuillonPluginAudioProcessor& processor, const RoomDescriptor& room);

    void resized() override;

    const juce::Label& getTextLabel() const noexcept { return text; }

private:
    juce::Label text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomControlsComponent)
};
