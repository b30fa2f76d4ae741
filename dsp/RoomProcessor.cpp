#include "dsp/RoomProcessor.h"

#include "dsp/Gain.h"
#include "dsp/SharedChannelLevels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float highPassQ = 0.70710677f;
constexpr float duckDepthDb = -6.0f;
constexpr float duckAttackSeconds = 0.05f;
constexpr float duckReleaseSeconds = 0.4f;
// A source this loud already ducks to silence; the cap keeps a broken (infinite) source
// from leaving the envelope stuck at infinity.
constexpr float maxDuckSource = 100.0f;

juce::Reverb::Parameters reverbParameters (float roomSize) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSize;
    p.damping = 0.5f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

std::array<float, 4> lowPassCoefficients (double sampleRate, float frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sampleRate, frequency);
}

std::array<float, 6> highPassCoefficients (double sampleRate, float frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, frequency, highPassQ);
}

// A row's value, or the current one when the row is missing, empty or not a number.
float rowValueOr (const ReportValues& values, const juce::String& row, float current)
{
    const float v = floatValueOr (values, row, current);
    return std::isnan (v) ? current : v;
}
} // namespace

RoomProcessor::RoomProcessor (const RoomDescriptor& descriptor, juce::AudioProcessorValueTreeState&)
    : key (descriptor.key),
      name (descriptor.name),
      label (descriptor.label),
      duckSource (SharedChannelLevels::envelopeReadByRoom (descriptor.key))
{
    reverb.setParameters (reverbParameters (0.5f));

    // Fix both stages' orders now: the low-pass is first order from the start, so no
    // later coefficient change reallocates a filter's state.
    initialiseCoefficients (highPass, highPassCoefficients (sampleRate, lowCutHz));
    initialiseCoefficients (lowPass, lowPassCoefficients (sampleRate, highCutHz));

    duckAttackCoeff = std::exp (-1.0f / ((float) sampleRate * duckAttackSeconds));
    duckReleaseCoeff = std::exp (-1.0f / ((float) sampleRate * duckReleaseSeconds));
}

float RoomProcessor::roomSizeForDecay (float ms) noexcept
{
    return (juce::jlimit (27.0f, 423.0f, ms) - 27.0f) / 396.0f * 0.6f + 0.05f;
}

int32_t RoomProcessor::predelaySamplesFor (float ms, double rate) noexcept
{
    const double clampedMs = juce::jlimit (0.0, (double) maxPredelayMs, std::isnan (ms) ? 0.0 : (double) ms);
    return (int32_t) std::max (1.0, std::round (clampedMs * 0.001 * rate));
}

void RoomProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // Without a sample rate the reverb's lines would have no length: stay unprepared and
    // pass audio through untouched.
    if (! isUsableSampleRate (processSpec.sampleRate))
    {
        preparedChannels = 0;
        return;
    }

    sampleRate = processSpec.sampleRate;
    preparedChannels = (int) processSpec.numChannels;

    duckAttackCoeff = std::exp (-1.0f / ((float) sampleRate * duckAttackSeconds));
    duckReleaseCoeff = std::exp (-1.0f / ((float) sampleRate * duckReleaseSeconds));

    reverb.setSampleRate (sampleRate);
    highPass.prepare (processSpec);
    lowPass.prepare (processSpec);

    // The longest line any setting may ask for; a new setting only changes the length.
    lineCapacity = (int) predelaySamplesFor (maxPredelayMs, sampleRate);
    predelayLines.assign ((size_t) preparedChannels * (size_t) lineCapacity, 0.0f);

    // Applied values keep their predelay in ms across a change of sample rate (they may
    // have arrived before the first prepare, at the default rate); until values arrive
    // the predelay stays one sample.
    if (valuesApplied)
        predelaySamples = predelaySamplesFor (predelayMs, sampleRate);
    ++predelayGeneration;
    updateFilters();

    // No block runs now, so whatever waits is adopted here rather than at the next block.
    if (handover.pull (pending))
        adopt (pending);
}

void RoomProcessor::applyReportValues (const ReportValues& values)
{
    const bool capitalised = key == "backingVocalRoom";
    predelayMs = rowValueOr (values, capitalised ? "Predelay" : "predelay", predelayMs);
    decayMs = rowValueOr (values, capitalised ? "Decay" : "decay", decayMs);
    lowCutHz = rowValueOr (values, capitalised ? "Room Low Cut" : "room lowcut", lowCutHz);
    highCutHz = rowValueOr (values, capitalised ? "Room High Cut" : "room highcut", highCutHz);

    predelayMs = juce::jlimit (0.0f, maxPredelayMs, predelayMs);
    decayMs = juce::jlimit (0.0f, maxDecayMs, decayMs);

    predelaySamples = predelaySamplesFor (predelayMs, sampleRate);
    valuesApplied = true;
    ++predelayGeneration;
    updateFilters();
}

void RoomProcessor::updateFilters()
{
    if (! isUsableSampleRate (sampleRate))
        return;

    AudioSettings s;
    s.highPass = highPassCoefficients (sampleRate, clampFilterFrequency (sampleRate, lowCutHz));
    s.lowPass = lowPassCoefficients (sampleRate, clampFilterFrequency (sampleRate, highCutHz));
    s.reverb = reverbParameters (roomSizeForDecay (decayMs));
    s.predelaySamples = predelaySamples;
    s.predelayGeneration = predelayGeneration;
    handover.publish (s);
}

void RoomProcessor::adopt (const AudioSettings& s) noexcept
{
    assignCoefficients (highPass, s.highPass);
    assignCoefficients (lowPass, s.lowPass);
    reverb.setParameters (s.reverb);

    activePredelaySamples = juce::jlimit (1, juce::jmax (1, lineCapacity), (int) s.predelaySamples);
    if (s.predelayGeneration != adoptedGeneration)
    {
        adoptedGeneration = s.predelayGeneration;
        std::fill (predelayLines.begin(), predelayLines.end(), 0.0f);
        predelayIndex = 0;
    }
}

void RoomProcessor::process (juce::AudioBuffer<float>& buffer)
{
    if (handover.pull (pending))
        adopt (pending);

    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    processPredelay (buffer);

    if (numChannels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
    else if (numChannels == 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
    IirStage* const filters[] { &highPass, &lowPass };
    IirStage::processCascade (filters, 2, block);

    processDuck (buffer, numChannels);
}

void RoomProcessor::processPredelay (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    if (lineCapacity <= 0 || predelayLines.empty())
        return;

    const int length = activePredelaySamples;
    const int numSamples = buffer.getNumSamples();
    if (predelayIndex >= length)
        predelayIndex = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        float* line = predelayLines.data() + (size_t) c * (size_t) lineCapacity;
        float* samples = buffer.getWritePointer (c);
        int j = predelayIndex;
        for (int i = 0; i < numSamples; ++i)
        {
            std::swap (samples[i], line[j]);
            if (++j == length)
                j = 0;
        }
    }
    predelayIndex = (int32_t) ((predelayIndex + numSamples) % length);
}

void RoomProcessor::processDuck (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    float source = duckSource != nullptr ? SharedChannelLevels::read (*duckSource) : 0.0f;
    source = source > 0.0f ? std::min (source, maxDuckSource) : 0.0f; // NaN reads as silence

    if (! (source > 0.0f || duckEnvelope > 0.0001f))
        return;

    const int numSamples = buffer.getNumSamples();
    if (source > duckEnvelope)
    {
        const float a = std::pow (duckAttackCoeff, (float) numSamples);
        duckEnvelope = (1.0f - a) * source + a * duckEnvelope;
    }
    else
    {
        duckEnvelope *= std::pow (duckReleaseCoeff, (float) numSamples);
    }

    const float gain = dbToGain (duckDepthDb * duckEnvelope);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, numSamples);
}
