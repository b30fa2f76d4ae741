#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// A gate that opens fully on a transient (a fast rise of the peak above a floor), holds
// open for the sustain time and then fades with a 100 ms time constant. It starts
// closed after prepare: until the first transient the output is silent. With no hold
// length (no sustain set yet) it passes everything untouched.
struct TransientGate
{
    // Message thread: stores the rate and closes the gate. A hold that was already set
    // is kept in milliseconds, so it is recounted in samples at the new rate.
    void prepare (double newSampleRate) noexcept;

    // sustainMs = max(milliseconds, 10); holdSamples from it at the stored rate.
    void setSustain (float milliseconds) noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    float decayCoeff = 0.999f;   // per-sample fade after the hold; exp(-1 / (0.1 fs)) once prepared
    float gain = 0.0f;           // current gate gain, 0..1
    float previousPeak = 0.0f;   // peak of the previous sample
    float detector = 0.0f;       // smoothed rise of the peak
    int32_t holdCounter = 0;     // samples left in the current hold
    int32_t holdSamples = 0;     // hold length; 0 switches the gate off
    float sustainMs = 150.0f;    // hold time

private:
    void updateHoldSamples() noexcept;
};
