#include "dsp/DeEsser.h"

#include "dsp/ChannelPeak.h"
#include "dsp/Gain.h"

using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

DeEsser::DeEsser()
{
    // First order from the start (so the audio thread never changes a split's order) and
    // already at the default frequency, so the stage is transparent before any setting.
    initialiseCoefficients (lowSplit, ArrayCoefficients::makeFirstOrderLowPass (sampleRate, frequencyHz));
    initialiseCoefficients (highSplit, ArrayCoefficients::makeFirstOrderHighPass (sampleRate, frequencyHz));
}

DeEsser::~DeEsser() = default;

void DeEsser::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    preparedChannels = static_cast<int> (processSpec.numChannels);
    preparedBlockSize = juce::jmax (1, static_cast<int> (processSpec.maximumBlockSize));

    // The split follows the new rate too; otherwise it would sit at the frequency scaled
    // by the ratio of the old and new rates until the next setFrequency.
    updateSplits();

    lowSplit.prepare (processSpec);
    highSplit.prepare (processSpec);
    bandBuffer.setSize (preparedChannels, preparedBlockSize);

    const auto fs = static_cast<float> (sampleRate);
    attackCoeff = std::exp (-1.0f / (fs * 0.001f));
    releaseCoeff = std::exp (-1.0f / (fs * 0.15f));
    envelope = 0.0f;
}

void DeEsser::setFrequency (float frequency) noexcept
{
    frequencyHz = juce::jmax (1000.0f, frequency); // a NaN becomes 1000

    if (sampleRate > 0.0)
        updateSplits();
}

void DeEsser::updateSplits() noexcept
{
    if (! isUsableSampleRate (sampleRate))
        return;

    // Above 0.5 fs a first-order section turns unstable, so the coefficients use the
    // frequency brought into [10 Hz, 0.49 fs]; frequencyHz keeps the value asked for.
    const float f = clampFilterFrequency (sampleRate, frequencyHz);
    assignCoefficients (lowSplit, ArrayCoefficients::makeFirstOrderLowPass (sampleRate, f));
    assignCoefficients (highSplit, ArrayCoefficients::makeFirstOrderHighPass (sampleRate, f));
}

void DeEsser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! (amount >= 0.001f)) // also a NaN amount
    {
        gainReductionDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    const float thresholdDb = -6.0f - 24.0f * amount;
    const float thresholdGain = dbToGain (thresholdDb);

    float blockMax = 0.0f;

    if (channels > 0)
        for (int start = 0; start < numSamples; start += preparedBlockSize)
            blockMax = juce::jmax (blockMax, processSegment (buffer, channels, start,
                                                             juce::jmin (preparedBlockSize, numSamples - start),
                                                             thresholdDb, thresholdGain));

    // A long silence would otherwise walk the envelope into subnormal numbers.
    if (envelope < 1.0e-20f)
        envelope = 0.0f;

    gainReductionDb.store (blockMax, std::memory_order_relaxed);
}

float DeEsser::processSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples,
                               float thresholdDb, float thresholdGain) noexcept
{
    // Within the prepared size, so the storage is reused.
    bandBuffer.setSize (channels, numSamples, false, false, true);

    for (int c = 0; c < channels; ++c)
        bandBuffer.copyFrom (c, 0, buffer, c, start, numSamples);

    processInPlace (lowSplit, juce::dsp::AudioBlock<float> (buffer)
                                  .getSubsetChannelBlock (0, (size_t) channels)
                                  .getSubBlock ((size_t) start, (size_t) numSamples));
    processInPlace (highSplit, juce::dsp::AudioBlock<float> (bandBuffer));

    auto* const* band = bandBuffer.getArrayOfWritePointers();
    float blockMax = 0.0f;
    float env = envelope;

    for (int n = 0; n < numSamples; ++n)
    {
        const float peak = peakAcrossChannels (band, channels, n);

        const float coefficient = peak > env ? attackCoeff : releaseCoeff;
        env = (1.0f - coefficient) * peak + coefficient * env;

        if (env > thresholdGain)
        {
            const float levelDb = gainToDb (env);
            const float reduction = 0.9f * (levelDb - thresholdDb);
            const float gain = dbToGain (-reduction);
            blockMax = juce::jmax (blockMax, reduction);

            for (int c = 0; c < channels; ++c)
                band[c][n] *= gain;
        }
    }

    envelope = env;

    for (int c = 0; c < channels; ++c)
        buffer.addFrom (c, start, bandBuffer, c, 0, numSamples);

    return blockMax;
}
