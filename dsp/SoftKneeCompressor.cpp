/*
 * Implements the compressor's static curve and its per-sample loop. reset stores the rate and puts
 * the detector back to -100 dB. process detects the peak level on the key, smooths it in dB and
 * passes it through computeGainReduction. It then scales every output channel, saving the envelope
 * and reduction for the next call.
 */
#include "dsp/SoftKneeCompressor.h"

#include "dsp/ChannelPeak.h"
#include "dsp/Gain.h"

#include <cmath>

void SoftKneeCompressor::reset (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    envelopeDb = -100.0f;
    gainReductionDb = 0.0f;
}

float SoftKneeCompressor::computeGainReduction (float levelDb) const noexcept
{
    const float d = levelDb - thresholdDb;
    const float w = kneeDb;
    const float slope = 1.0f - 1.0f / ratio;

    // Below the knee's lower edge there is no reduction.
    if (2.0f * d < -w)
        return 0.0f;

    if (2.0f * std::abs (d) <= w)
    {
        const float x = d + 0.5f * w;
        // Inside the knee the reduction grows quadratically. With threshold -20, knee 6 and ratio
        // 2, a -20 dB level gives 0.5 x 9 / 12 = 0.375 dB. At d = 3 this gives 1.5 dB, which
        // equals slope x d, so the curve joins the straight part without a step.
        return slope * x * x / (2.0f * juce::jmax (w, 0.0001f));
    }

    return slope * d;
}

void SoftKneeCompressor::process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& output) noexcept
{
    const int numSamples = output.getNumSamples();
    const int keyChannels = key.getNumChannels();

    if (keyChannels == 0 || numSamples == 0 || key.getNumSamples() < numSamples)
        return;

    const auto fs = static_cast<float> (sampleRate);
    // The per-sample coefficient is exp(-1 / samples per time constant). At 44.1 kHz, 10 ms gives
    // about 0.9977.
    const float attack = std::exp (-1.0f / (attackMs * 0.001f * fs));
    const float release = std::exp (-1.0f / (releaseMs * 0.001f * fs));

    // Pointers are taken once; with key and output the same buffer, sample n is read
    // (detection) before it is written (gain), as the loop below keeps that order.
    const auto* const* keyData = key.getArrayOfReadPointers();
    auto* const* outData = output.getArrayOfWritePointers();
    const int outChannels = output.getNumChannels();

    float env = envelopeDb;
    float reduction = gainReductionDb;

    for (int n = 0; n < numSamples; ++n)
    {
        const float peak = peakAcrossChannels (keyData, keyChannels, n);
        const float level = gainToDb (peak);
        const float coefficient = level > env ? attack : release;
        // Each sample moves the envelope a fraction (1 - coefficient) of the way toward the
        // detected level.
        env = (env - level) * coefficient + level;

        reduction = computeGainReduction (env);
        const float gain = dbToGain (-reduction);

        for (int c = 0; c < outChannels; ++c)
            outData[c][n] *= gain;
    }

    envelopeDb = env;
    gainReductionDb = reduction;
}
