#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

// A slow leveller: follows the absolute level of the channel average and steers a
// smoothed gain (within +-maxGainDb) so that level meets a target. Near silence
// (below -45 dB) it stops chasing and lets the correction drift back toward 0 dB.
struct AutoLeveller
{
    AutoLeveller() = default;
    AutoLeveller (const AutoLeveller&) = delete;
    AutoLeveller& operator= (const AutoLeveller&) = delete;

    // Message thread: coefficients for the rate; inactive, envelope and gains at 0.
    void prepare (double newSampleRate) noexcept;

    // attackMs = max(attack, 1), releaseMs = max(release, 1); coefficients follow.
    void setTimes (float attack, float release) noexcept;

    // In place toward targetDb; does nothing while inactive. Publishes gainDb after the
    // block's last sample.
    void process (juce::AudioBuffer<float>& buffer, float targetDb) noexcept;

    std::atomic<bool> active { false }; // written by the owner before each block, read by the editor
    float maxGainDb = 12.0f;            // largest boost or cut
    double sampleRate = 44100.0;
    float attackMs = 50.0f;
    float releaseMs = 300.0f;
    float attackCoeff = coefficientFor (50.0, 44100.0);
    float releaseCoeff = coefficientFor (300.0, 44100.0);
    float smoothingCoeff = coefficientFor (80.0, 44100.0); // 80 ms gain smoothing
    float envelope = 0.0f;               // smoothed |channel average|
    std::atomic<float> gainDb { 0.0f };  // applied (smoothed) gain, signed, read by the editor
    float wantedGainDb = 0.0f;           // the gain being steered toward

    static float coefficientFor (double milliseconds, double rate) noexcept
    {
        return static_cast<float> (std::exp (-1.0 / (milliseconds * 0.001 * rate)));
    }

private:
    void updateCoefficients() noexcept;
};
