#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// Stereo feedback delay whose echoes alternate left, right, left ...; on a mono buffer
// both taps are mixed into the one channel at half strength.
class PingPongEcho
{
public:
    // Message thread, while no block runs: both lines silence, 2.5 s long.
    void prepare (double newSampleRate);

    // Recomputes delaySamples from delayMs; allocates nothing.
    void updateDelay() noexcept;

    // level: the channel's echo level (0..1); below 0.001 nothing happens.
    void process (juce::AudioBuffer<float>& buffer, float level) noexcept;

    std::vector<float> lineLeft;
    std::vector<float> lineRight;
    int32_t writeIndex = 0;
    int32_t delaySamples = 441;
    float delayMs = 100.0f;
    float feedback = 0.3f;
    double sampleRate = 44100.0;
};
