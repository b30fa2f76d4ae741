#pragma once

#include "dsp/IirStage.h"

#include <atomic>
#include <cmath>

// Split-band de-esser: a first-order low/high split at frequencyHz (the two bands add
// back to the input exactly), and a 10:1 hard-knee reduction of the high band against
// a threshold set by amount (-6 dB at 0 down to -30 dB at 1).
struct DeEsser
{
    DeEsser();
    ~DeEsser();

    DeEsser (const DeEsser&) = delete;
    DeEsser& operator= (const DeEsser&) = delete;

    // Message thread, while no block runs: filters, band buffer and coefficients for the
    // processSpec; the envelope starts again from 0.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // frequencyHz = max(frequency, 1000); the splits follow at the stored sample rate.
    // Assigns into the existing first-order sets, so it may run on the audio thread.
    void setFrequency (float frequency) noexcept;

    // In place. Reads amount; updates envelope and publishes gainReductionDb.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    IirStage lowSplit;                  // first-order low-pass: the part that passes untouched
    IirStage highSplit;                 // first-order high-pass: the part that is compressed
    juce::AudioBuffer<float> bandBuffer; // working copy of the high band, sized at prepare
    double sampleRate = 44100.0;
    float frequencyHz = 7000.0f;         // never below 1000 once set
    float amount = 0.0f;                 // 0..1, written by the owner before each block
    float attackCoeff = std::exp (-1.0f / (0.001f * 44100.0f));  // 1 ms
    float releaseCoeff = std::exp (-1.0f / (0.15f * 44100.0f));  // 150 ms
    float envelope = 0.0f;               // linear peak envelope of the high band
    std::atomic<float> gainReductionDb { 0.0f }; // largest reduction of the last block, read by the meter

    // What prepare sized for. Channels beyond preparedChannels pass untouched; a block
    // longer than preparedBlockSize is worked through in pieces of that size.
    int preparedChannels = 0;
    int preparedBlockSize = 0;

private:
    void updateSplits() noexcept;
    float processSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples,
                          float thresholdDb, float thresholdGain) noexcept;
};
