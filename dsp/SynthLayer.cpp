/*
 * Adds a noise layer into each block in place: an envelope follower tracks the absolute channel
 * average, a gate opens above 0.013, a one-pole high-pass shapes white noise, and their product is
 * summed into every channel. prepare resets both coefficients, the decay included, so setDecay
 * must be called after it.
 */
#include "dsp/SynthLayer.h"

#include "dsp/ChannelAverage.h"

#include <cmath>

namespace
{
float envelopeCoefficient (double seconds, double sampleRate) noexcept
{
    // One-pole coefficient for a time constant; 0.04 s at 44100 Hz spans 1764 samples, giving
    // exp(-1/1764), about 0.99943.
    return (float) std::exp (-1.0 / (sampleRate * seconds));
}

constexpr float gateFloor = 0.013f;
} // namespace

SynthLayer::SynthLayer()
    : attackCoeff (envelopeCoefficient (0.0005, 44100.0)),
      decayCoeff (envelopeCoefficient (0.04, 44100.0))
{
    random.setSeedRandomly();
}

void SynthLayer::prepare (double newSampleRate)
{
    // A rate that cannot be real keeps the previous one, so the coefficients stay below 1.
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    attackCoeff = envelopeCoefficient (0.0005, sampleRate);
    decayCoeff = envelopeCoefficient (0.04, sampleRate);
    envelope = 0.0f;
    noiseState = 0.0f;
    previousNoise = 0.0f;
}

void SynthLayer::setDecay (float milliseconds) noexcept
{
    if (! std::isfinite (milliseconds))
        return;

    // For example 400 ms becomes 50 ms; at 48000 Hz that is 2400 samples, so decayCoeff =
    // exp(-1/2400).
    const float decayMs = juce::jlimit (20.0f, 80.0f, milliseconds * 0.125f);
    decayCoeff = std::exp (-1.0f / (decayMs * 0.001f * (float) sampleRate));
}

void SynthLayer::process (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    const int channels = buffer.getNumChannels();
    float* const* samples = buffer.getArrayOfWritePointers();
    const float outputScale = 0.7f * 0.075f * level;

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float x = std::abs (channelAverage (samples, channels, n));

        if (x > envelope)
            envelope = (1.0f - attackCoeff) * x + attackCoeff * envelope;
        else
            envelope *= decayCoeff;

        // The gate rises linearly from 0 and reaches 1 at an envelope of 0.413.
        const float gate = envelope > gateFloor ? juce::jmin ((envelope - gateFloor) * 2.5f, 1.0f) : 0.0f;

        const float white = 2.0f * random.nextFloat() - 1.0f;
        noiseState = (white + noiseState - previousNoise) * 0.85f;
        previousNoise = white;

        const float out = noiseState * gate * outputScale;

        for (int c = 0; c < channels; ++c)
            samples[c][n] += out;
    }
}
