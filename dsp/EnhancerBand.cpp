#include "dsp/EnhancerBand.h"

#include "dsp/Gain.h"

#include <cmath>

namespace
{
constexpr float peakQ = 5.0f;
constexpr float highPassQ = 0.70710677f;

// The peak filter divides by the gain factor: a factor of 0 (-100 dB and below) would
// turn the stage into NaN for good, so it is floored at an inaudible positive value.
constexpr float smallestPeakFactor = 1.0e-15f;
} // namespace

EnhancerBand::EnhancerBand (float frequency, float driveIntoCurve)
    : frequencyHz (frequency), drive (driveIntoCurve)
{
    // A pass-through biquad fixes the stage's order before its first prepare.
    initialiseCoefficients (stage, std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f });
}

void EnhancerBand::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    stage.prepare (processSpec);
    stage.reset();
    workBuffer.setSize ((int) processSpec.numChannels, (int) processSpec.maximumBlockSize, false, true, false);
}

float EnhancerBand::safeFrequency() const noexcept
{
    // Frequencies that cannot come from the report are kept inside the filter's range.
    const auto nyquistLimit = (float) (sampleRate * 0.49);

    if (! std::isfinite (frequencyHz))
        return juce::jmin (1000.0f, nyquistLimit);

    return juce::jlimit (1.0f, nyquistLimit, frequencyHz);
}

void EnhancerBand::setPeakGain (float gainDb) noexcept
{
    if (sampleRate <= 0.0)
        return;

    const float factor = juce::jmax (dbToGain (gainDb), smallestPeakFactor);
    assignCoefficients (stage, juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, safeFrequency(),
                                                                                         peakQ, factor));
}

void EnhancerBand::updateHighPass() noexcept
{
    if (sampleRate <= 0.0)
        return;

    assignCoefficients (stage, juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, safeFrequency(),
                                                                                       highPassQ));
}

void EnhancerBand::processExcite (juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    if (! (amount >= 0.001f))
        return;

    const float mix = juce::jlimit (0.0f, 1.0f, amount / 3.0f);

    if (mix < 0.001f)
        return;

    // Only the channels the filter was prepared for are excited; a block longer than the
    // prepared maximum is worked through in pieces of the work buffer's length.
    const int channels = juce::jmin (buffer.getNumChannels(), workBuffer.getNumChannels());
    const int chunkLength = workBuffer.getNumSamples();

    if (channels <= 0 || chunkLength <= 0)
        return;

    const float norm = std::tanh (drive);
    const bool shaped = norm > 0.0001f;

    for (int start = 0; start < buffer.getNumSamples(); start += chunkLength)
    {
        const int length = juce::jmin (chunkLength, buffer.getNumSamples() - start);

        for (int channel = 0; channel < channels; ++channel)
            workBuffer.copyFrom (channel, 0, buffer, channel, start, length);

        auto block = juce::dsp::AudioBlock<float> (workBuffer)
                         .getSubsetChannelBlock (0, (size_t) channels)
                         .getSubBlock (0, (size_t) length);
        stage.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (! shaped)
            continue; // the shaped band equals the plain band: nothing is added

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* high = workBuffer.getReadPointer (channel);
            float* samples = buffer.getWritePointer (channel, start);

            for (int n = 0; n < length; ++n)
            {
                const float h = high[n];
                const float s = std::tanh (h * drive) / norm;
                samples[n] += (s - h) * mix;
            }
        }
    }
}
