#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Sample-peak limiter with instant attack and a smoothed release; every channel gets the
// same gain, and no output sample exceeds the threshold.
class PeakLimiter
{
public:
    // The ceiling the master sets: -1 dBFS.
    static float ceiling() noexcept;

    // Message thread, while no block runs: rate stored, envelope cleared, ceiling set.
    void prepare (double newSampleRate) noexcept;

    // Release factor from releaseMs (1 ms at least) and the ceiling; allocates nothing.
    void updateSettings() noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    float threshold = 1.0f;
    float releaseCoeff = 0.98f;
    float envelope = 0.0f;
    float releaseMs = 50.0f;
};
