#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// A burst of high-passed noise that follows the envelope of the incoming hits: silent
// while the envelope of the channel average is at or below 0.013, fully open 0.4 above it.
class SynthLayer
{
public:
    SynthLayer();

    // Message thread, while no block runs: attack 0.5 ms, decay 40 ms, state cleared.
    void prepare (double newSampleRate);

    // Decay of an eighth of the given time, kept within 20..80 ms.
    void setDecay (float milliseconds) noexcept;

    // level: the layer level (the caller runs it only above 0.001).
    void process (juce::AudioBuffer<float>& buffer, float level) noexcept;

    double sampleRate = 44100.0;
    float attackCoeff;
    float decayCoeff;
    float envelope = 0.0f;
    float noiseState = 0.0f;
    float previousNoise = 0.0f;
    juce::Random random;
};
