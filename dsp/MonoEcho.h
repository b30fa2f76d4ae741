#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// Length of an echo's delay line: 2.5 s at the given rate (none for a rate of 0 or less).
int echoLineLength (double sampleRate) noexcept;

// Delay in samples for a time in ms: int (ms x 0.001 x fs) in single precision, truncated,
// kept within 1 .. length - 1.
int32_t echoDelaySamples (float delayMs, double sampleRate, int lineLength) noexcept;

// Feedback delay on the average of the channels, added to every channel.
class MonoEcho
{
public:
    // Message thread, while no block runs: a line of silence, 2.5 s long.
    void prepare (double newSampleRate);

    // Recomputes delaySamples from delayMs; allocates nothing.
    void updateDelay() noexcept;

    // level: the channel's echo level (0..1); below 0.001 nothing happens.
    void process (juce::AudioBuffer<float>& buffer, float level) noexcept;

    std::vector<float> line;
    int32_t writeIndex = 0;
    int32_t delaySamples = 441;
    float delayMs = 100.0f;
    float feedback = 0.3f;
    double sampleRate = 44100.0;
};
