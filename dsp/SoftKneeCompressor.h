#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Feed-forward peak compressor. The detector and the gain computer work in decibels:
// the peak over all key channels is smoothed in dB with separate attack and release,
// a quadratic soft knee sits around the threshold, and one gain is applied to every
// output channel so a stereo image never shifts. No make-up gain.
//
// A plain record: the owner writes the settings directly (its own settings step keeps
// attack >= 0.1 ms, release >= 1 ms, ratio >= 1.01, knee >= 0) and reads
// gainReductionDb after process to publish it. Nothing here allocates.
struct SoftKneeCompressor
{
    double sampleRate = 44100.0;  // Hz, for the time constants
    float thresholdDb = -20.0f;
    float ratio = 2.0f;           // x:1
    float attackMs = 10.0f;
    float releaseMs = 100.0f;
    float kneeDb = 0.0f;          // full knee width; 0 is a hard knee
    float envelopeDb = -100.0f;   // smoothed detector level, carried between calls
    float gainReductionDb = 0.0f; // reduction of the last sample processed (>= 0)

    // Stores the sample rate and forgets the envelope (owner's prepare step).
    void reset (double newSampleRate) noexcept;

    // Static curve: level in dB to gain reduction in dB.
    float computeGainReduction (float levelDb) const noexcept;

    // Detects on key and scales output in place; callers pass one buffer as both (the
    // key sample is read before the same output sample is scaled). Does nothing when
    // the key has no channels, the output no samples, or the key is shorter.
    void process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& output) noexcept;
};
