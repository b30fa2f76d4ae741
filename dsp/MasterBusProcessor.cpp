/*
 * Runs the master chain on the audio thread while the message thread feeds it settings. Each chunk
 * pulls report settings and equaliser points from their mailboxes and rebuilds filter coefficients
 * only when settings or rate change. It then low-cuts the block, copies it into four band buffers
 * through crossover cascades, and colours, compresses and levels each band. The bands (or only the
 * soloed one) are summed back, followed by output gain, the dips and equaliser peaks, the limiter,
 * and the loudness and spectrum meters. prepare must run first: it sizes the band buffers and
 * stores the block size that process cuts longer blocks into.
 */
#include "dsp/MasterBusProcessor.h"

#include "dsp/ChannelAverage.h"
#include "dsp/Gain.h"
#include "dsp/Saturation.h"

#include <cmath>

namespace
{
// Biquad coefficients in ArrayCoefficients order (b0, b1, b2, a0, a1, a2) that pass the signal
// unchanged; stages hold these until real coefficients are assigned.
constexpr std::array<float, 6> passThrough { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
// Q of every user equaliser peak; the fixed dips use Q 5 instead.
constexpr float eqQ = 0.7f;

// Per-band saturation character, handed unchanged to applySaturation as drive, asymmetry switch
// and bias.
struct BandColour
{
    float drive;
    bool asymmetric;
    float bias;
};

// Indexed by band, lowest first: only band 1 is asymmetric with a bias, and band 4 has the highest
// drive.
constexpr std::array<BandColour, MasterBusProcessor::numBands> bandColours { {
    { 2.2f, true, 0.12f },
    { 1.8f, false, 0.0f },
    { 1.6f, false, 0.0f },
    { 4.5f, false, 0.0f },
} };

// Which chains filter each band, in order (indices into crossoverChains).
constexpr std::array<std::array<int, 3>, MasterBusProcessor::numBands> bandChains { {
    { 0, -1, -1 },
    { 1, 2, -1 },
    { 3, 4, 5 },
    { 6, 7, 8 },
} };

// A report number held to its lower limit; a NaN (never a calculator value) takes the limit.
float atLeast (float value, float lowest) noexcept
{
    return value >= lowest ? value : lowest;
}

// The current setting is floatValueOr's fallback, and whatever comes back is then held to lowest.
float readAtLeast (const ReportValues& values, const juce::String& row, float current, float lowest)
{
    return atLeast (floatValueOr (values, row, current), lowest);
}

const juce::String* presentText (const ReportValues& values, const juce::String& row)
{
    // Returns a pointer into values itself, valid only while that map is unchanged; a row that is
    // present but empty counts as absent.
    const auto found = values.find (row);
    return found != values.end() && found->second.isNotEmpty() ? &found->second : nullptr;
}

float loadOr (const std::atomic<float>* parameter, float fallback) noexcept
{
    // fallback stands in for a parameter the state does not provide.
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

// Only what would make a peak filter unstable or non-finite is kept away from it: the
// frequency stays below 0.49 fs, and the gain factor above 0 and finite (a non-finite gain
// counts as 0 dB). Everything else is heard as stored.
float safeEqFrequency (double rate, float frequencyHz) noexcept
{
    // Example: at 48 kHz anything above 23520 Hz plays at 23520 Hz; nothing raises a low
    // frequency.
    return juce::jmin (frequencyHz, static_cast<float> (0.49 * rate));
}

float safeEqFactor (float gainDb) noexcept
{
    const auto limit = MasterBusProcessor::eqGainLimitDb;
    // Example: +150 dB plays as +100 dB, and an infinite or NaN gain as 0 dB.
    const float db = std::isfinite (gainDb) ? juce::jlimit (-limit, limit, gainDb) : 0.0f;
    // dbToGain gives exactly 0 at -100 dB; the factor stays at that level instead.
    return juce::jmax (dbToGain (db), 1.0e-5f);
}

juce::dsp::AudioBlock<float> wholeBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    // A view over every channel and sample of the buffer; processing it writes straight into the
    // buffer's samples.
    return juce::dsp::AudioBlock<float> (buffer);
}
} // namespace

MasterBusProcessor::MasterBusProcessor (juce::AudioProcessorValueTreeState& state)
    : parameters (state)
{
    // IDs run master_band1_threshold to master_band4_sat; an ID the state lacks leaves a null
    // pointer, which every later read checks.
    for (int n = 1; n <= numBands; ++n)
    {
        const auto prefix = "master_band" + juce::String (n);
        bandThresholdParams[(size_t) n - 1] = parameters.getRawParameterValue (prefix + "_threshold");
        bandLevelParams[(size_t) n - 1] = parameters.getRawParameterValue (prefix + "_level");
        bandSatParams[(size_t) n - 1] = parameters.getRawParameterValue (prefix + "_sat");
    }
    outputGainParam = parameters.getRawParameterValue ("master_outputGain");

    // Every stage is second order from the start, so no later assignment changes its
    // order (which would reallocate on the audio thread).
    initialiseCoefficients (lowCut, passThrough);
    for (auto& stage : cutStages)
        initialiseCoefficients (stage, passThrough);
    for (auto& stage : eqStages)
        initialiseCoefficients (stage, passThrough);
}

MasterBusProcessor::~MasterBusProcessor() = default;

void MasterBusProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // The audio-thread copy takes the newest published settings first, so the filters built below
    // match them.
    pendingSettings.pull (settings);
    const double fs = processSpec.sampleRate;
    sampleRate.store (fs, std::memory_order_relaxed);
    preparedChannels = (int) processSpec.numChannels;
    preparedBlockSize = (int) processSpec.maximumBlockSize;

    lowCut.prepare (processSpec);
    for (auto& chain : crossoverChains)
        prepareFilterChain (chain, processSpec);

    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        compressors[k].reset (fs);
        // Sized here to the prepared channels and block size, so the copies in splitBands fit
        // without growing.
        bandBuffers[k].setSize (preparedChannels, preparedBlockSize);
        bandGainReductionDb[k].store (0.0f, std::memory_order_relaxed);
    }

    limiter.prepare (fs);
    analyser.reset (fs);

    // The newest published points are put into force for the new rate.
    eqDirty.store (false, std::memory_order_relaxed);
    pendingEqPoints.pull (adoptedEqPoints);
    for (int k = 0; k < numEqPoints; ++k)
    {
        eqStages[(size_t) k].prepare (processSpec);
        setEqStage (k, fs);
    }

    for (auto& stage : cutStages)
        stage.prepare (processSpec);

    // The pre-filters' states carry on; only their coefficients follow the rate.
    if (isUsableSampleRate (fs))
    {
        const auto shelf = makeKWeightingShelf (fs);
        const auto highPass = makeKWeightingHighPass (fs);
        for (size_t c = 0; c < 2; ++c)
        {
            kWeightingShelf[c] = { shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, kWeightingShelf[c].z1, kWeightingShelf[c].z2 };
            kWeightingHighPass[c] = { highPass.b0, highPass.b1, highPass.b2, highPass.a1, highPass.a2,
                                      kWeightingHighPass[c].z1, kWeightingHighPass[c].z2 };
        }
        // One-pole smoothing with a 3 s time constant: at 48 kHz keep is exp(-1 / 144000), about
        // 0.999993 per sample.
        loudnessCoeff = std::exp (-1.0f / ((float) fs * 3.0f));
    }
    // The average restarts from silence, so shortTermLoudness reads the floor until signal builds
    // it up.
    meanSquare = 0.0f;

    // Forces updateFilters to rebuild every setting-driven filter for the new rate even when no
    // new settings arrived.
    filtersStale = true;
    updateFilters();
}

void MasterBusProcessor::applyReportValues (const ReportValues& values)
{
    // Rows absent from values leave this message-thread copy as it was, so a partial report
    // changes only what it names.
    auto& s = newestSettings;

    s.lowCutHz = readAtLeast (values, "lowcut", s.lowCutHz, 10.0f);
    for (size_t i = 0; i < 3; ++i)
        s.crossoverHz[i] = readAtLeast (values, "crossover" + juce::String (i + 1), s.crossoverHz[i], 10.0f);

    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        const auto band = "band" + juce::String (k + 1) + " ";
        // Row names are the band number, a space and the field, as in "band2 attack"; attack is
        // floored at 0.1 ms, release at 1 ms.
        s.bandAttackMs[k] = readAtLeast (values, band + "attack", s.bandAttackMs[k], 0.1f);
        s.bandReleaseMs[k] = readAtLeast (values, band + "release", s.bandReleaseMs[k], 1.0f);

        // Only the text before a colon counts: "4:1" gives 4, "1:1" gives 1 and is raised to 1.01,
        // and text that does not parse gives 0, also raised to 1.01.
        if (const auto* ratio = presentText (values, band + "ratio"))
            s.bandRatio[k] = atLeast ((float) ratio->upToFirstOccurrenceOf (":", false, false).getDoubleValue(), 1.01f);

        // "soft" in any letter case means a 6 dB knee; any other non-empty text means a hard knee
        // of 0 dB.
        if (const auto* knee = presentText (values, band + "knee"))
            s.bandKneeDb[k] = knee->equalsIgnoreCase ("soft") ? 6.0f : 0.0f;
    }

    s.limiterReleaseMs = readAtLeast (values, "lim release", s.limiterReleaseMs, 1.0f);
    // Dip frequencies are floored at 100 Hz, while the low cut and crossovers are floored at 10
    // Hz.
    for (size_t i = 0; i < (size_t) numCuts; ++i)
        s.cutFrequencyHz[i] = readAtLeast (values, "mcut" + juce::String (i + 1), s.cutFrequencyHz[i], 100.0f);

    // The whole struct crosses as one copy, so the audio thread never adopts some fields of a
    // report without the others.
    pendingSettings.publish (s);
}

void MasterBusProcessor::publishEqPoints()
{
    // The set is published before the flag is raised with release order, so by the time
    // adoptEqPoints acquires the flag the publish has already happened.
    pendingEqPoints.publish ({ eqFrequencyHz, eqGainDb });
    eqDirty.store (true, std::memory_order_release);
}

void MasterBusProcessor::setEqPoint (int index, float frequencyHz, float gainDb, bool enabled)
{
    // An out-of-range index changes nothing and publishes nothing.
    if (index < 0 || index >= numEqPoints)
        return;

    const auto k = (size_t) index;
    eqFrequencyHz[k] = frequencyHz;
    // Example: disabling a +6 dB point puts 0 dB in force, while eqSavedGainDb keeps +6 for when
    // it is enabled again.
    eqGainDb[k] = enabled ? gainDb : 0.0f;
    eqEnabled[k] = enabled;
    eqSavedGainDb[k] = gainDb;
    publishEqPoints();
}

std::array<float, 6> MasterBusProcessor::makeCutFilter (double rate, float frequencyHz) noexcept
{
    // JUCE's peak filter takes a linear gain factor rather than decibels; Q 5 keeps the dip
    // narrow.
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (rate, frequencyHz, 5.0f, std::pow (10.0f, -0.08f));
}

MasterBusProcessor::Biquad MasterBusProcessor::makeKWeightingShelf (double rate) noexcept
{
    // High shelf in the cookbook form with Q = 1/sqrt(2), every coefficient divided by a0 so the
    // section runs with a0 = 1.
    const float A = std::pow (10.0f, 0.1f);
    // w0 is in radians per sample and falls as 1 / rate, so the shelf sits at the same frequency
    // in Hz at every rate.
    const float w0 = 10568.129f / (float) rate;
    const float c = std::cos (w0);
    const float s = std::sin (w0);
    // v is 2 sqrt(A) alpha, with alpha = sin(w0) / (2Q) at Q = 1/sqrt(2).
    const float v = std::sqrt (2.0f) * (s / 2.0f) * 2.0f * std::sqrt (A);
    const float a0 = (A + 1.0f) - (A - 1.0f) * c + v;

    Biquad q;
    q.b0 = A * ((A + 1.0f) + (A - 1.0f) * c + v) / a0;
    q.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0;
    q.b2 = A * ((A + 1.0f) + (A - 1.0f) * c - v) / a0;
    q.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0;
    q.a2 = ((A + 1.0f) - (A - 1.0f) * c - v) / a0;
    return q;
}

MasterBusProcessor::Biquad MasterBusProcessor::makeKWeightingHighPass (double rate) noexcept
{
    // Cookbook second-order high-pass with Q = 1/sqrt(2); n divides out a0 = 1 + alpha, and w0
    // again scales as 1 / rate.
    const float w0 = 239.57787f / (float) rate;
    const float c = std::cos (w0);
    const float alpha = std::sin (w0) / std::sqrt (2.0f);
    const float n = 1.0f / (1.0f + alpha);

    Biquad q;
    q.b0 = (1.0f + c) / 2.0f * n;
    q.b1 = -(1.0f + c) * n;
    q.b2 = q.b0;
    q.a1 = -2.0f * c * n;
    q.a2 = (1.0f - alpha) * n;
    return q;
}

void MasterBusProcessor::updateFilters() noexcept
{
    const double fs = sampleRate.load (std::memory_order_relaxed);
    // With no usable rate, every filter and compressor keeps its previous settings.
    if (! isUsableSampleRate (fs))
        return;

    // Filters and the limiter follow the report settings and the rate only: recomputed when
    // either changed, not on every block.
    if (filtersStale)
        updateSettingFilters (fs);

    // Times, ratio and knee are copied every chunk with the same floors applyReportValues uses,
    // which also turn NaN into the floor; processChunk overwrites the threshold read here for the
    // bands it compresses.
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        auto& compressor = compressors[k];
        compressor.attackMs = atLeast (settings.bandAttackMs[k], 0.1f);
        compressor.releaseMs = atLeast (settings.bandReleaseMs[k], 1.0f);
        compressor.ratio = atLeast (settings.bandRatio[k], 1.01f);
        compressor.kneeDb = atLeast (settings.bandKneeDb[k], 0.0f);
        if (bandThresholdParams[k] != nullptr)
            compressor.thresholdDb = bandThresholdParams[k]->load (std::memory_order_relaxed);
    }

}

void MasterBusProcessor::updateSettingFilters (double fs) noexcept
{
    // Cleared first, so one rebuild happens per change of settings or rate.
    filtersStale = false;

    // The chain setters hold each crossover to [10 Hz, 0.49 fs]; the stored value stays.
    const auto& x = settings.crossoverHz;

    // The low cut and the dips are held below 0.49 fs too: above it their sets turn unstable.
    assignCoefficients (lowCut, juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
                                    fs, clampFilterFrequency (fs, settings.lowCutHz), 0.70710677f));

    // Band 1 passes chain 0 only; each higher band gets a high-pass at every crossover below it
    // and, except band 4, a low-pass at its upper crossover. Example with the defaults: band 3
    // runs high-pass 100 Hz, high-pass 500 Hz, low-pass 5000 Hz.
    setFilterChainLowPass (crossoverChains[0], fs, x[0]);
    setFilterChainHighPass (crossoverChains[1], fs, x[0]);
    setFilterChainLowPass (crossoverChains[2], fs, x[1]);
    setFilterChainHighPass (crossoverChains[3], fs, x[0]);
    setFilterChainHighPass (crossoverChains[4], fs, x[1]);
    setFilterChainLowPass (crossoverChains[5], fs, x[2]);
    setFilterChainHighPass (crossoverChains[6], fs, x[0]);
    setFilterChainHighPass (crossoverChains[7], fs, x[1]);
    setFilterChainHighPass (crossoverChains[8], fs, x[2]);

    // The limiter's release factor is recomputed from the new time and the current rate.
    limiter.releaseMs = settings.limiterReleaseMs;
    limiter.updateSettings();

    for (size_t k = 0; k < (size_t) numCuts; ++k)
        assignCoefficients (cutStages[k], makeCutFilter (fs, clampFilterFrequency (fs, settings.cutFrequencyHz[k])));
}

void MasterBusProcessor::setEqStage (int point, double rate) noexcept
{
    const auto k = (size_t) point;
    const float frequency = adoptedEqPoints.frequencyHz[k];

    // A point at 10 Hz or below (only a stored state can hold one, NaN included) keeps the
    // peak its stage had.
    if (! isUsableSampleRate (rate) || ! (frequency > eqLowestFrequencyHz))
        return;

    assignCoefficients (eqStages[k], juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
                                         rate, safeEqFrequency (rate, frequency), eqQ, safeEqFactor (adoptedEqPoints.gainDb[k])));
}

void MasterBusProcessor::adoptEqPoints() noexcept
{
    // exchange reads and clears the flag in one step, so a publish landing after this raises it
    // again and is adopted in the next chunk.
    if (! eqDirty.exchange (false, std::memory_order_acquire))
        return;

    // If the mailbox yields no set, the stages keep their coefficients.
    if (! pendingEqPoints.pull (adoptedEqPoints))
        return;

    const double fs = sampleRate.load (std::memory_order_relaxed);
    for (int k = 0; k < numEqPoints; ++k)
        setEqStage (k, fs);
}

void MasterBusProcessor::splitBands (const juce::AudioBuffer<float>& input) noexcept
{
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        auto& band = bandBuffers[k];
        // Storage was sized by prepare and the chunk fits it, so this only copies.
        band.makeCopyOf (input, true);

        // Every crossover stage on the band's path in one pass.
        std::array<IirStage*, 8> stages {};
        // Gathers the band's stages in bandChains order; -1 slots are skipped, and the count check
        // keeps the collection within eight pointers.
        size_t count = 0;
        for (const int chain : bandChains[k])
            if (chain >= 0)
                for (auto& stage : crossoverChains[(size_t) chain].stages)
                    if (count < stages.size())
                        stages[count++] = &stage;
        // Every band starts from the same low-cut block, so the bands are filtered in parallel
        // from one source.
        IirStage::processCascade (stages.data(), count, wholeBlock (band));
    }
}

void MasterBusProcessor::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    // Only channels the filters were prepared for are processed.
    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int total = buffer.getNumSamples();

    // Before prepare, or with no channels, the buffer passes through untouched.
    if (channels <= 0 || preparedBlockSize <= 0)
        return;

    // Fast path: the whole buffer fits the prepared size and channel count.
    if (channels == buffer.getNumChannels() && total <= preparedBlockSize)
    {
        processChunk (buffer);
        return;
    }

    // A block longer than prepared for runs in prepared-size pieces; channels beyond the
    // prepared count have no filters and are left as they are.
    auto* const* data = buffer.getArrayOfWritePointers();
    // Example: with 512 prepared and a 1300-sample block, the pieces are 512, 512 and 276 samples,
    // each referring to the buffer's own samples so the output lands in place.
    int start = 0;
    do
    {
        const int n = juce::jmin (preparedBlockSize, total - start);
        juce::AudioBuffer<float> piece (data, channels, start, n);
        processChunk (piece);
        start += n;
    } while (start < total);
}

void MasterBusProcessor::processChunk (juce::AudioBuffer<float>& buffer) noexcept
{
    // New report settings mark the setting filters stale; updateFilters rebuilds them before this
    // chunk is filtered.
    if (pendingSettings.pull (settings))
        filtersStale = true;
    updateFilters();

    // The low cut runs on the whole mix before the split, so every band receives low-cut audio.
    processInPlace (lowCut, wholeBlock (buffer));
    splitBands (buffer);

    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        auto& band = bandBuffers[k];
        const auto& colour = bandColours[k];

        const float saturation = loadOr (bandSatParams[k], 0.0f);
        // Settings of 0.05 or below skip saturation entirely, leaving the band untouched.
        if (bandSatParams[k] != nullptr && saturation > 0.05f)
            applySaturation (band, saturation, colour.drive, colour.asymmetric, colour.bias);

        float reduction = 0.0f;
        const float threshold = loadOr (bandThresholdParams[k], 0.0f);
        // A threshold of -1 dB or higher bypasses the compressor and reports 0 dB reduction; a
        // meter value is stored for every band in each chunk.
        if (bandThresholdParams[k] != nullptr && threshold < -1.0f)
        {
            compressors[k].thresholdDb = threshold;
            compressors[k].process (band, band);
            reduction = compressors[k].gainReductionDb;
        }
        bandGainReductionDb[k].store (reduction, std::memory_order_relaxed);

        if (bandLevelParams[k] != nullptr)
            band.applyGain (dbToGain (bandLevelParams[k]->load (std::memory_order_relaxed)));
    }

    // -1 sums all bands; any other value sums only the band with that index, so a value outside
    // 0..3 leaves silence.
    const int solo = soloBand.load (std::memory_order_relaxed);
    // The band buffers now carry the whole signal, so the buffer is cleared and rebuilt as their
    // sum.
    buffer.clear();
    for (int k = 0; k < numBands; ++k)
        if (solo < 0 || k == solo)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.addFrom (c, 0, bandBuffers[(size_t) k], c, 0, buffer.getNumSamples());

    if (outputGainParam != nullptr)
        buffer.applyGain (dbToGain (outputGainParam->load (std::memory_order_relaxed)));

    // The cuts, then the EQ points, in one pass.
    adoptEqPoints();
    // Six slots, filled with the three dips and then the three equaliser stages.
    std::array<IirStage*, numCuts + numEqPoints> tone {};
    size_t toneStages = 0;
    for (auto& stage : cutStages)
        tone[toneStages++] = &stage;
    for (auto& stage : eqStages)
        tone[toneStages++] = &stage;
    IirStage::processCascade (tone.data(), toneStages, wholeBlock (buffer));

    // The limiter follows the dips and peaks, so equaliser boosts cannot push the output past its
    // ceiling.
    limiter.process (buffer);
    measureLoudness (buffer);

    const auto* const* samples = buffer.getArrayOfReadPointers();
    // The analyser receives one value per frame, the average of all channels.
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        analyser.push (channelAverage (samples, buffer.getNumChannels(), n));
}

void MasterBusProcessor::measureLoudness (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() > 0 && numSamples > 0)
    {
        // A one-channel buffer is measured as if both sides carried it.
        const float* x0 = buffer.getReadPointer (0);
        const float* x1 = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
        const float keep = loudnessCoeff;
        float ms = meanSquare;

        for (int n = 0; n < numSamples; ++n)
        {
            const float y0 = kWeightingHighPass[0].process (kWeightingShelf[0].process (x0[n]));
            const float y1 = kWeightingHighPass[1].process (kWeightingShelf[1].process (x1[n]));
            // Each sample's summed channel energy moves the average by (1 - keep) of the
            // difference; with keep near 1 this follows several seconds of programme.
            ms = (y0 * y0 + y1 * y1) * (1.0f - keep) + keep * ms;
        }

        meanSquare = ms;
    }

    // Example: meanSquare 0.01 gives 10 log10(0.01) - 0.691 = -20.691; below 1e-10 the log is
    // skipped and the floor of -70 is stored.
    const float loudness = meanSquare > 1.0e-10f ? 10.0f * std::log10 (meanSquare) - 0.691f : loudnessFloor;
    shortTermLoudness.store (juce::jmax (loudness, loudnessFloor), std::memory_order_relaxed);
}
