#pragma once

#include "core/Descriptors.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class MasterBusProcessor
{
public:
    explicit MasterBusProcessor (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

private:

    juce::dsp::ProcessSpec preparedSpec { 44100.0, 512, 2 };
};
