#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

class ChannelStripProcessor
{
public:
    ChannelStripProcessor (const ChannelDescriptor& descriptor, juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

    void applyReportValues (const ReportValues& sectionValues);
    void applyRoomValues (const ReportValues& reportValues);
    float deEsserGainReductionDb() const;

    std::atomic<int> listenBand { -2 };
    std::atomic<float> compressorGainReductionDb { 0.0f };

private:
    ChannelDescriptor descriptor;
    juce::dsp::ProcessSpec preparedSpec { 44100.0, 512, 2 };
};
