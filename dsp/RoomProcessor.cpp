#include "dsp/RoomProcessor.h"

RoomProcessor::RoomProcessor (const RoomDescriptor& d, juce::AudioProcessorValueTreeState&)
    : descriptor (d)
{
}

void RoomProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
}

void RoomProcessor::process (juce::AudioBuffer<float>&)
{
}

void RoomProcessor::applyReportValues (const ReportValues&)
{
}
