#include "dsp/MasterBusProcessor.h"

MasterBusProcessor::MasterBusProcessor (juce::AudioProcessorValueTreeState&)
{
}

void MasterBusProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
}

void MasterBusProcessor::process (juce::AudioBuffer<float>&)
{
}

void MasterBusProcessor::applyReportValues (const ReportValues&)
{
}
