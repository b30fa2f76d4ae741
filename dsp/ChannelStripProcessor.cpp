#include "dsp/ChannelStripProcessor.h"

ChannelStripProcessor::ChannelStripProcessor (const ChannelDescriptor& d, juce::AudioProcessorValueTreeState&)
    : descriptor (d)
{
}

void ChannelStripProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
}

void ChannelStripProcessor::process (juce::AudioBuffer<float>&)
{
}

void ChannelStripProcessor::applyReportValues (const ReportValues&)
{
}

void ChannelStripProcessor::applyRoomValues (const ReportValues&)
{
}

float ChannelStripProcessor::deEsserGainReductionDb() const
{
    return 0.0f;
}
