#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class MasterBusProcessor
{
public:
    explicit MasterBusProcessor (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);
    void applyReportValues (const ReportValues& sectionValues);

    std::atomic<int> soloBand { -1 };
    std::array<std::atomic<float>, 4> bandGainReductionDb {};
    std::atomic<float> shortTermLoudness { -70.0f };

    // Equaliser points: the message thread stores them here and raises eqDirty.
    std::array<float, 3> eqFrequencyHz { 200.0f, 2000.0f, 8000.0f };
    std::array<float, 3> eqGainDb { 0.0f, 0.0f, 0.0f };
    std::atomic<bool> eqDirty { false };

private:

    juce::dsp::ProcessSpec preparedSpec { 44100.0, 512, 2 };
};
