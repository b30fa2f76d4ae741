#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class RoomProcessor
{
public:
    RoomProcessor (const RoomDescriptor& descriptor, juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);
    void applyReportValues (const ReportValues& sectionValues);

private:
    RoomDescriptor descriptor;
    juce::dsp::ProcessSpec preparedSpec { 44100.0, 512, 2 };
};
