/*
 * Limits sample peaks. Each frame's largest absolute value drives an envelope that jumps up at
 * once and falls through a one-pole release. While the envelope is above the threshold, every
 * channel of that frame is scaled by threshold / envelope. updateSettings derives releaseCoeff
 * from releaseMs and the stored rate, so it belongs after prepare.
 */
#include "dsp/PeakLimiter.h"

#include <cmath>

float PeakLimiter::ceiling() noexcept
{
    return std::pow (10.0f, -0.05f);
}

void PeakLimiter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    envelope = 0.0f;
    threshold = ceiling();
}

void PeakLimiter::updateSettings() noexcept
{
    // A time that cannot come from the report (NaN, infinite) counts as the shortest.
    const float ms = std::isfinite (releaseMs) ? juce::jmax (releaseMs, 1.0f) : 1.0f;
    // Example: 50 ms at 44100 Hz gives exp(-1 / 2205), about 0.99955.
    releaseCoeff = std::exp (-1.0f / ((float) sampleRate * ms * 0.001f));
    threshold = ceiling();
}

void PeakLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    float* const* samples = buffer.getArrayOfWritePointers();

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        float peak = 0.0f;

        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, std::abs (samples[c][n]));

        // When falling, the envelope blends toward the lower peak but never drops below it, so
        // gain times peak stays at or under the threshold.
        if (peak > envelope)
            envelope = peak;
        else
            envelope = (1.0f - releaseCoeff) * peak + releaseCoeff * envelope;

        if (envelope > threshold && envelope > 0.0f)
        {
            // Example: a threshold of about 0.891 and an envelope of 1.2 give a gain of about
            // 0.743.
            const float gain = threshold / envelope;

            for (int c = 0; c < channels; ++c)
                samples[c][n] *= gain;
        }
    }
}
