/*
 * Levels audio sample by sample. prepare sets the rate and clears the state, and setTimes changes
 * attack and release. process runs a one-pole envelope on the channel average, works out the gain
 * that would bring that level to the target, smooths the gain and multiplies every channel by it.
 * Envelope and wanted gain carry over between blocks, and the applied gain is handed to the editor
 * through an atomic.
 */
#include "dsp/AutoLeveller.h"

#include "dsp/Gain.h"

#include <limits>

void AutoLeveller::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateCoefficients();
    smoothingCoeff = coefficientFor (80.0, sampleRate);
    active.store (false, std::memory_order_relaxed);
    envelope = 0.0f;
    gainDb.store (0.0f, std::memory_order_relaxed);
    wantedGainDb = 0.0f;
}

void AutoLeveller::setTimes (float attack, float release) noexcept
{
    attackMs = juce::jmax (1.0f, attack); // a NaN becomes 1
    releaseMs = juce::jmax (1.0f, release);

    // The times are stored even when the rate is not positive, and prepare derives the
    // coefficients from them later.
    if (sampleRate > 0.0)
        updateCoefficients();
}

void AutoLeveller::updateCoefficients() noexcept
{
    attackCoeff = coefficientFor (attackMs, sampleRate);
    releaseCoeff = coefficientFor (releaseMs, sampleRate);
}

void AutoLeveller::process (juce::AudioBuffer<float>& buffer, float targetDb) noexcept
{
    if (! active.load (std::memory_order_relaxed))
        return;

    // A target that is not a number holds the wanted gain where it is.
    const bool targetUsable = std::isfinite (targetDb);
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // With no channels the divisor is 1, and the sum stays 0 anyway.
    const float channelScale = 1.0f / static_cast<float> (juce::jmax (channels, 1));
    auto* const* data = buffer.getArrayOfWritePointers();

    float env = envelope;
    float wanted = wantedGainDb;
    float applied = gainDb.load (std::memory_order_relaxed);

    for (int n = 0; n < numSamples; ++n)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += data[c][n];

        float level = std::abs (sum * channelScale);
        if (! (level <= std::numeric_limits<float>::max())) // a NaN or infinite sample is not a level
            level = 0.0f;

        // A rising level uses the attack coefficient. A coefficient closer to 1 moves more slowly:
        // 50 ms at 44.1 kHz gives exp(-1/2205), about 0.99955.
        const float coefficient = level > env ? attackCoeff : releaseCoeff;
        env = (1.0f - coefficient) * level + coefficient * env;

        // 1e-7 is -140 dB; anything at or below it counts as -100 dB, well under the -45 dB chase
        // limit.
        const float levelDb = env > 0.0000001f ? 20.0f * std::log10 (env) : -100.0f;

        if (levelDb > -45.0f)
        {
            if (targetUsable)
                wanted = juce::jlimit (-maxGainDb, maxGainDb, targetDb - levelDb);
        }
        else
        {
            // At 44.1 kHz, 0.9999 per sample leaves about e^-4.41, roughly 1.2 %, of the
            // correction after one second of near silence.
            wanted *= 0.9999f;
        }

        // The applied gain trails the wanted gain through the 80 ms one-pole, so a jump in the
        // wanted gain never steps the output.
        applied = (1.0f - smoothingCoeff) * wanted + smoothingCoeff * applied;

        const float gain = dbToGain (applied);
        for (int c = 0; c < channels; ++c)
            data[c][n] *= gain;
    }

    // Long silences would otherwise decay these into subnormal numbers.
    const auto flush = [] (float& value) { if (std::abs (value) < 1.0e-20f) value = 0.0f; };
    flush (env);
    flush (wanted);
    flush (applied);

    envelope = env;
    wantedGainDb = wanted;
    gainDb.store (applied, std::memory_order_relaxed);
}
