/*
 * Runs one channel strip of the mix. The constructor looks up the parameters its descriptor calls
 * for and builds an optional room. prepare sizes the stages and scratch buffers for the host's
 * spec, and process runs either the full chain or, in listen mode, only band-passed regions.
 * Report settings go from applyReportValues through pendingSettings into live at the start of a
 * block, where adoptStageSettings hands them to the stages and filter coefficients are rebuilt
 * only when their inputs change. Each block publishes the strip's output envelope through
 * SharedChannelLevels, where other strips' ducking reads it.
 */
#include "dsp/ChannelStripProcessor.h"

#include "dsp/ChannelPeak.h"
#include "dsp/Gain.h"
#include "dsp/Saturation.h"
#include "dsp/SharedChannelLevels.h"

#include <cmath>

using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

namespace
{
// 1/sqrt(2), the Q of a maximally flat second-order high-pass.
constexpr float butterworthQ = 0.70710677f;

// Pass-through sets that fix each stage's order before its first prepare.
constexpr std::array<float, 6> passBiquad { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
// Laid out as b0, b1, a0, a1, as the biquad set is b0, b1, b2, a0, a1, a2; with b0 = a0 = 1 and
// the rest 0, a stage outputs its input unchanged.
constexpr std::array<float, 4> passFirstOrder { 1.0f, 0.0f, 1.0f, 0.0f };

// A peak filter divides by the square root of its gain factor: a factor of 0 would turn
// the stage into NaN for good, so it is floored at an inaudible positive value.
constexpr float smallestPeakFactor = 1.0e-6f;

// Q values a filter can be computed for. The report writes values well inside; a Q at or
// below 0 (or not a number) would make the coefficients infinite.
constexpr float smallestQ = 0.01f;
constexpr float largestQ = 100.0f;

// The make-up gain and the levellers' target use the report's target reduction within
// this range, so a foreign report cannot push the output to infinity.
constexpr float largestTargetDb = 60.0f;

// Keeps Q within 0.01..100: a NaN or any Q below 0.01 becomes 0.01, and 250 becomes 100.
float usableQ (float q) noexcept
{
    if (! (q >= smallestQ)) // also a NaN
        return smallestQ;
    return juce::jmin (q, largestQ);
}

float peakFactor (float gainDb) noexcept
{
    // Example: 0 dB gives a factor of 1, while -200 dB would give 1e-10 and is floored to 1e-6.
    return juce::jmax (dbToGain (gainDb), smallestPeakFactor);
}

float blockCoefficient (float perSample, int numSamples) noexcept
{
    // Raising a per-sample coefficient to the block length gives the same decay applied once per
    // block: 0.99 over 64 samples is about 0.526.
    return std::pow (perSample, static_cast<float> (numSamples));
}

float perSampleCoefficient (float seconds, float sampleRate) noexcept
{
    // Example: 2 ms at 48 kHz gives exp(-1/96), about 0.9897.
    return std::exp (-1.0f / (sampleRate * seconds));
}

// Values below this would decay into subnormal numbers over a long silence.
void flushTiny (float& value) noexcept
{
    if (std::abs (value) < 1.0e-20f)
        value = 0.0f;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// --- Reading a section's rows -------------------------------------------------------

bool hasText (const ReportValues& values, const juce::String& key)
{
    const auto it = values.find (key);
    // A key that is present but has empty text counts the same as a missing key.
    return it != values.end() && it->second.isNotEmpty();
}

// The row read as a number, or current when the row has no text or no finite number.
float readNumber (const ReportValues& values, const juce::String& key, float current)
{
    // floatValueOr already returns current for an absent or empty row; finiteOr also replaces an
    // infinite or NaN reading with current.
    return finiteOr (floatValueOr (values, key, current), current);
}

// "2.6:1" -> 2.6: the text before the first colon (the whole text without one).
float readRatio (const ReportValues& values, const juce::String& key, float current)
{
    if (! hasText (values, key))
        return current;
    // Text with no leading number reads as 0; updateChangedFilters later raises such a ratio to
    // 1.01.
    return finiteOr (values.at (key).upToFirstOccurrenceOf (":", false, false).getFloatValue(), current);
}

// "soft" (any case) is a 6 dB knee; any other text a hard one.
float readKnee (const ReportValues& values, const juce::String& key, float current)
{
    if (! hasText (values, key))
        return current;
    return values.at (key).equalsIgnoreCase ("soft") ? 6.0f : 0.0f;
}

juce::String roomKeyForChannel (const juce::String& channelKey)
{
    // Maps a strip's channel key to the key of its room descriptor; any other key gives the empty
    // text.
    if (channelKey == "vocal")           return "vocalRoom";
    if (channelKey == "backingVocalBus") return "backingVocalRoom";
    if (channelKey == "instrumentBus")   return "instrumentRoom";
    if (channelKey == "melodyBus")       return "melodyRoom";
    if (channelKey == "drumBus")         return "drumRoom";
    return {};
}

// The report block whose rows a strip's own room takes, by channel key.
juce::String roomBlockPrefix (const juce::String& channelKey)
{
    // Picks the rows applyRoomValues passes to the strip's room. A strip whose key is not listed,
    // such as backingVocalBus, passes no room rows even when it has a room.
    if (channelKey == "vocal")         return "Enek";
    if (channelKey == "instrumentBus") return "Kisero";
    if (channelKey == "drumBus")       return "Dob";
    if (channelKey == "melodyBus")     return "Diszito";
    return {};
}
} // namespace

ChannelStripProcessor::ChannelStripProcessor (const ChannelDescriptor& d, juce::AudioProcessorValueTreeState& state)
    : descriptor (d),
      parameters (state),
      isVocal (d.key == "vocal"),
      isBackingVocalBus (d.key == "backingVocalBus"),
      isBass (d.key == "bass"),
      isMelodyBus (d.key == "melodyBus"),
      isDrumBus (d.key == "drumBus"),
      isKick (d.key == "kick"),
      isSnare (d.key == "snare"),
      isOverhead (d.key == "overhead"),
      numCutBands (juce::jmin ((int) d.cutBands.size(), maxCutBands)),
      numBoostBands (juce::jmin ((int) d.boostBands.size(), maxBoostBands))
{
    // The jmin in the initialiser list already cuts off bands beyond the fixed arrays; the
    // assertion only reports that case in debug builds.
    jassert ((int) d.cutBands.size() <= maxCutBands && (int) d.boostBands.size() <= maxBoostBands);

    // Band frequencies and Qs used until a report arrives. live starts as the same copy, so
    // process has complete settings before the first handover.
    newestSettings.cutFrequencyHz.fill (1000.0f);
    newestSettings.cutQ.fill (3.5f);
    newestSettings.boostFrequencyHz.fill (1000.0f);
    newestSettings.boostQ.fill (1.0f);
    live = newestSettings;

    // The high cut is a first-order stage; every other stage is a biquad.
    initialiseCoefficients (lowCutFilter, passBiquad);
    initialiseCoefficients (highCutFilter, passFirstOrder);
    initialiseCoefficients (duckFilter, passBiquad);
    for (auto* stages : { &cutFilters, &cutListenFilters })
        for (auto& stage : *stages)
            initialiseCoefficients (stage, passBiquad);
    for (auto* stages : { &boostFilters, &boostListenFilters })
        for (auto& stage : *stages)
            initialiseCoefficients (stage, passBiquad);

    const auto& key = d.key;
    // Parameter ids are "<key>_<suffix>", for example "vocal_threshold".
    const auto id = [&key] (const char* suffix) { return key + "_" + suffix; };

    // A pointer stays null when the descriptor or key does not call for that control, and
    // getRawParameterValue also gives null for an unknown id; valueOf then returns its fallback
    // and the step that needs the pointer is skipped.
    if (d.hasCompressor)
        thresholdParam = lookUp (id ("threshold"));
    if (numCutBands > 0)
        cutGainParam = lookUp (id ("cutGain"));
    if (d.hasDeEsser)
        deesserAmountParam = lookUp (id ("deesserAmount"));
    if (isKick)
        subAmountParam = lookUp ("kick_subAmount");
    if (isSnare)
        snapAmountParam = lookUp ("snare_snapAmount");
    if (isBass)
        tubeAmountParam = lookUp ("bass_tubeAmount");
    if (isVocal || isBackingVocalBus || isDrumBus)
        airAmountParam = lookUp (id ("airAmount"));
    if (isSnare)
        layerLevelParam = lookUp ("snare_layerLevel");
    if (d.hasDelay || d.hasPingPong)
        delayLevelParam = lookUp (id ("delayLevel"));
    if (isSnare || isBass || isOverhead)
        phaseInvertParam = lookUp (id ("phaseInvert"));

    if (d.hasRoom)
    {
        const auto roomKey = roomKeyForChannel (key);
        // The first room descriptor with the matching key is used. If none matches, room stays
        // null and processNormal skips the send, even though roomLevelParam is still looked up.
        for (const auto& roomDescriptor : buildRoomDescriptors())
        {
            if (roomDescriptor.key == roomKey)
            {
                room = std::make_unique<RoomProcessor> (roomDescriptor, parameters);
                break;
            }
        }
        roomLevelParam = lookUp (id ("roomLevel"));
    }

    if (isOverhead)
        duckAmountParam = lookUp (id ("duckAmount"));
    if (isBass)
        pocketParam = lookUp ("bass_pocket");
    // Each boost band's gain id is the key, "_", the band id and "Gain".
    for (int i = 0; i < numBoostBands; ++i)
        boostGainParams[(size_t) i] = lookUp (key + "_" + d.boostBands[(size_t) i].id + "Gain");
    if (isMelodyBus)
    {
        vocalDuckParam = lookUp ("melodyBus_vocalDuck");
        duckAttackMsParam = lookUp ("melodyBus_duckAttackMs");
        duckReleaseMsParam = lookUp ("melodyBus_duckReleaseMs");
    }

    publishedEnvelope = SharedChannelLevels::envelopeWrittenByChannel (key);

    // Until prepared, everything works at the default rate.
    const auto fs = static_cast<float> (sampleRate);
    duckAttackCoeff = perSampleCoefficient (0.002f, fs);
    duckReleaseCoeff = perSampleCoefficient (0.1f, fs);
    outputAttackCoeff = perSampleCoefficient (0.002f, fs);
    outputReleaseCoeff = perSampleCoefficient (0.08f, fs);
    // updateFilters forgets the last filter inputs so they are computed in full, but only once the
    // rate is usable.
    updateFilters();
}

ChannelStripProcessor::~ChannelStripProcessor() = default;

ChannelStripProcessor::ParameterPointer ChannelStripProcessor::lookUp (const juce::String& identifier) const
{
    return parameters.getRawParameterValue (identifier);
}

float ChannelStripProcessor::valueOf (const ParameterPointer parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

float ChannelStripProcessor::thresholdDb() const noexcept
{
    // -20 dB on a strip without a threshold control.
    return valueOf (thresholdParam, -20.0f);
}

float ChannelStripProcessor::usableTargetGainReductionDb() const noexcept
{
    // Example: a stored NaN becomes 0, and -75 becomes -60.
    return juce::jlimit (-largestTargetDb, largestTargetDb,
                         finiteOr (targetGainReductionDb.load (std::memory_order_relaxed), 0.0f));
}

float ChannelStripProcessor::levellerTargetDb() const noexcept
{
    // Example: a target reduction of -6 dB with a threshold of -20 dB gives the levellers a target
    // of 6 + (-20) = -14 dB; the abs makes either sign of reduction raise the target above the
    // threshold.
    return std::abs (usableTargetGainReductionDb()) + thresholdDb();
}

//==============================================================================
void ChannelStripProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // Settings that were handed over but not yet taken are taken now, so the stages are
    // prepared with them.
    pendingSettings.pull (live);

    // preparedChannels limits runStages, so channels beyond the prepared count pass through
    // untouched.
    sampleRate = processSpec.sampleRate;
    preparedChannels = static_cast<int> (processSpec.numChannels);
    const double fs = processSpec.sampleRate;

    // reset clears each stage's history, so nothing from before prepare rings on at the new rate.
    const auto prepareStage = [&processSpec] (IirStage& stage)
    {
        stage.prepare (processSpec);
        stage.reset();
    };

    prepareStage (lowCutFilter);
    prepareStage (highCutFilter);
    // Only the bands this strip has are prepared; the other slots keep their pass-through
    // coefficients and never run.
    for (int i = 0; i < numCutBands; ++i)
    {
        prepareStage (cutFilters[(size_t) i]);
        prepareStage (cutListenFilters[(size_t) i]);
    }
    for (int i = 0; i < numBoostBands; ++i)
    {
        prepareStage (boostFilters[(size_t) i]);
        prepareStage (boostListenFilters[(size_t) i]);
    }

    if (descriptor.hasCompressor)
    {
        compressor.reset (fs);
        if (descriptor.hasPreCompressor)
            preCompressor.reset (fs);
    }

    if (descriptor.hasDeEsser)
        deEsser.prepare (processSpec);

    // The sub stage starts flat; processNormal sets its peak gain once the amount reaches 0.05.
    if (isKick)
    {
        subBand.prepare (processSpec);
        subBand.setPeakGain (0.0f);
    }

    if (isSnare)
    {
        snapBand.prepare (processSpec);
        snapBand.updateHighPass();
    }

    // The rider may correct by up to 12 dB and the stability stage by 3 dB. Their on switches are
    // looked up only here, so before the first prepare processLeveller finds null switches and
    // leaves the block alone.
    if (hasLevellers())
    {
        airBand.prepare (processSpec);
        airBand.updateHighPass();

        compRider.prepare (fs);
        compRider.maxGainDb = 12.0f;
        levelFollowOnParam = lookUp (descriptor.key + "_levelFollowOn");
        stability.prepare (fs);
        stability.maxGainDb = 3.0f;
        stabilityOnParam = lookUp (descriptor.key + "_stabilityOn");
    }

    layerEnabled = isSnare;
    if (layerEnabled)
        synthLayer.prepare (fs);

    // The drum bus runs the air exciter too, at a drive of 2.2.
    if (isDrumBus)
    {
        airBand.prepare (processSpec);
        airBand.updateHighPass();
        airBand.drive = 2.2f;
    }

    // A strip runs at most one of the two delays; when both flags are set, the plain delay is
    // used.
    if (descriptor.hasDelay)
        echo.prepare (fs);
    else if (descriptor.hasPingPong)
        pingPong.prepare (fs);

    if (room != nullptr)
        room->prepare (processSpec);

    if (descriptor.hasGate)
        gate.prepare (fs);

    // duckFilter serves both the bass pocket and the overhead's duck against the snare.
    if (isBass || isOverhead)
        prepareStage (duckFilter);

    // When the rate is not usable, the coefficients keep their earlier values, which at first are
    // the ones computed for the default rate.
    if (isUsableSampleRate (fs))
    {
        const auto rate = static_cast<float> (fs);
        duckAttackCoeff = perSampleCoefficient (0.002f, rate);
        duckReleaseCoeff = perSampleCoefficient (0.1f, rate);
        outputAttackCoeff = perSampleCoefficient (0.002f, rate);
        outputReleaseCoeff = perSampleCoefficient (0.08f, rate);
    }

    const int channels = static_cast<int> (processSpec.numChannels);
    const int maxBlock = static_cast<int> (processSpec.maximumBlockSize);
    // The scratch buffers are sized only here. processRoomSend and processListen cut a longer
    // block into pieces rather than resize anything on the audio thread.
    if (room != nullptr)
        sendBuffer.setSize (channels, maxBlock);
    if (numCutBands > 0)
    {
        listenDryBuffer.setSize (channels, maxBlock);
        listenBandBuffer.setSize (channels, maxBlock);
    }

    // The stages' own preparation returns the de-esser split, the gate hold and the layer
    // decay to what they derive from their defaults; report settings already taken are
    // derived again for the new rate.
    if (live.fromReport)
        adoptStageSettings();

    // Forgetting the filter inputs makes every coefficient be rebuilt for the new rate.
    updateFilters();
}

// Passes the live report settings on to stages that derive values from them. It runs after prepare
// and whenever process takes a new handover.
void ChannelStripProcessor::adoptStageSettings() noexcept
{
    if (hasLevellers())
    {
        compRider.setTimes (live.attack2Ms, live.release2Ms);
        stability.setTimes (live.stabilityAttackMs, live.stabilityReleaseMs);
    }

    if (descriptor.hasDeEsser)
        deEsser.setFrequency (live.deEsserFrequencyHz);

    if (descriptor.hasGate)
    {
        gate.setSustain (live.gateSustainMs);
        // The snare layer's decay follows the gate sustain unless the report gave a layer decay,
        // which then replaces it: a layer decay row of 15 gives 120 ms.
        if (isSnare)
        {
            synthLayer.setDecay (live.gateSustainMs);
            if (live.layerDecayMs > 0.0f)
                synthLayer.setDecay (live.layerDecayMs);
        }
    }

    if (isKick)
    {
        subBand.frequencyHz = live.subFrequencyHz; // the peak follows at the next block that runs it
    }
    else if (isSnare)
    {
        snapBand.frequencyHz = live.snapFrequencyHz;
        snapBand.updateHighPass();
    }
    else if (hasLevellers())
    {
        airBand.frequencyHz = live.airFrequencyHz;
        airBand.updateHighPass();
    }

    if (descriptor.hasDelay)
    {
        echo.delayMs = live.delayMs;
        echo.feedback = live.feedback;
        echo.updateDelay();
    }
    else if (descriptor.hasPingPong)
    {
        pingPong.delayMs = live.delayMs;
        pingPong.feedback = live.feedback;
        pingPong.updateDelay();
    }
}

void ChannelStripProcessor::updateFilters() noexcept
{
    forgetFilterInputs();
    updateChangedFilters();
}

void ChannelStripProcessor::forgetFilterInputs() noexcept
{
    bandFilterInputs.forget();
    pocketFilterInputs.forget();
}

void ChannelStripProcessor::updateChangedFilters() noexcept
{
    // Without a usable rate neither the filters nor the compressor settings are touched.
    if (! isUsableSampleRate (sampleRate))
        return;

    // Slot 0 holds the cut gain and slots 1..n the boost gains. New report settings and a new rate
    // reach this test through forgetFilterInputs, which process and prepare call, so changed()
    // only has to compare the gains.
    std::array<float, 1 + maxBoostBands> gainsDb {};
    gainsDb[0] = valueOf (cutGainParam, 0.0f);
    for (int i = 0; i < numBoostBands; ++i)
        gainsDb[(size_t) (1 + i)] = valueOf (boostGainParams[(size_t) i], 0.0f);

    // The filters follow the report settings, the rate and the gain controls only: most
    // blocks find none of them changed and keep the coefficients they have.
    if (bandFilterInputs.changed (gainsDb))
    {
        const double fs = sampleRate;
        const auto frequency = [fs] (float hz) { return clampFilterFrequency (fs, hz); };

        if (descriptor.hasLowCut)
            assignCoefficients (lowCutFilter, ArrayCoefficients::makeHighPass (fs, frequency (live.lowCutHz), butterworthQ));

        if (descriptor.hasHighCut)
            assignCoefficients (highCutFilter, ArrayCoefficients::makeFirstOrderLowPass (fs, frequency (live.highCutHz)));

        const float cutGainDb = gainsDb[0];
        for (int i = 0; i < numCutBands; ++i)
        {
            const auto b = (size_t) i;
            const float f = frequency (live.cutFrequencyHz[b]);
            const float q = usableQ (live.cutQ[b]);
            // All cut bands share one cut-gain control, each scaled by its weight: a cut gain of
            // -6 dB and a weight of 0.5 give a -3 dB peak.
            const float factor = peakFactor (cutGainDb * descriptor.cutBands[b].gainWeight);
            assignCoefficients (cutFilters[b], ArrayCoefficients::makePeakFilter (fs, f, q, factor));
            // Each listen filter takes the band's frequency and a Q of at least 0.1.
            assignCoefficients (cutListenFilters[b], ArrayCoefficients::makeBandPass (fs, f, juce::jmax (q, 0.1f)));
        }

        for (int i = 0; i < numBoostBands; ++i)
        {
            const auto b = (size_t) i;
            const float f = frequency (live.boostFrequencyHz[b]);
            const float q = usableQ (live.boostQ[b]);
            const float factor = peakFactor (gainsDb[1 + b]);
            assignCoefficients (boostFilters[b], ArrayCoefficients::makePeakFilter (fs, f, q, factor));
            assignCoefficients (boostListenFilters[b], ArrayCoefficients::makeBandPass (fs, f, juce::jmax (q, 0.1f)));
        }
    }

    // The compressor settings are written every block, each floored so that attack, release, ratio
    // and knee stay in a workable range, for example a ratio of at least 1.01.
    if (descriptor.hasCompressor)
    {
        const float threshold = thresholdDb();
        compressor.attackMs = juce::jmax (live.attackMs, 0.1f);
        compressor.releaseMs = juce::jmax (live.releaseMs, 1.0f);
        compressor.ratio = juce::jmax (live.ratio, 1.01f);
        compressor.kneeDb = juce::jmax (live.kneeDb, 0.0f);
        compressor.thresholdDb = threshold;

        if (descriptor.hasPreCompressor)
        {
            preCompressor.attackMs = juce::jmax (live.attack2Ms, 0.1f);
            preCompressor.releaseMs = juce::jmax (live.release2Ms, 1.0f);
            preCompressor.ratio = juce::jmax (live.ratio2, 1.01f);
            preCompressor.kneeDb = juce::jmax (live.knee2Db, 0.0f);
            // The pre-compressor sits 5 dB above the main threshold; processNormal sets this again
            // before each run.
            preCompressor.thresholdDb = threshold + 5.0f;
        }
    }
}

void ChannelStripProcessor::runStage (IirStage& stage, juce::AudioBuffer<float>& buffer) const noexcept
{
    IirStage* const stages[] { &stage };
    runStages (stages, 1, buffer);
}

void ChannelStripProcessor::runStages (IirStage* const* stages, size_t count, juce::AudioBuffer<float>& buffer) const noexcept
{
    // Only the channels the stages were prepared for; any further channel passes untouched.
    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    // Nothing runs for zero channels, an empty block or an empty stage list.
    if (channels <= 0 || buffer.getNumSamples() <= 0 || count == 0)
        return;

    IirStage::processCascade (stages, count, juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) channels,
                                                                           (size_t) buffer.getNumSamples()));
}

//==============================================================================
void ChannelStripProcessor::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    // New report settings are taken at the start of a block; forgetting the inputs makes the
    // updateChangedFilters call below rebuild every coefficient.
    if (pendingSettings.pull (live))
    {
        adoptStageSettings();
        forgetFilterInputs();
    }

    // listenBand is read once, so the whole block uses one mode even if the editor changes it
    // meanwhile.
    const int band = listenBand.load (std::memory_order_relaxed);
    // Coefficients are kept current in listen mode too, so the listen filters match the bands they
    // audition.
    updateChangedFilters();

    // The layer is added before the phase flip, so it is inverted together with the snare.
    if (layerEnabled && layerLevelParam != nullptr)
    {
        const float level = valueOf (layerLevelParam, 0.0f);
        if (level > 0.001f)
            synthLayer.process (buffer, level);
    }

    if (valueOf (phaseInvertParam, 0.0f) > 0.5f)
        buffer.applyGain (-1.0f);

    // Any value but -2 is listen mode, even one that names no band of this strip.
    if (band != -2)
        processListen (buffer, band);
    else
        processNormal (buffer);
}

void ChannelStripProcessor::processNormal (juce::AudioBuffer<float>& buffer) noexcept
{
    // The output envelope is taken after the delay and before both ducks and the room send, so
    // other strips see this strip's level before it ducks itself.
    if (descriptor.hasLowCut)
        runStage (lowCutFilter, buffer);

    if (isKick && subAmountParam != nullptr)
    {
        const float amount = valueOf (subAmountParam, 0.0f);
        // Amounts below 0.05 skip the stage, which keeps the peak gain it was last given.
        if (amount >= 0.05f)
        {
            subBand.setPeakGain (amount);
            runStage (subBand.stage, buffer);
        }
    }

    if (isSnare && snapAmountParam != nullptr)
        snapBand.processExcite (buffer, valueOf (snapAmountParam, 0.0f));

    if (isBass && tubeAmountParam != nullptr)
        applySaturation (buffer, valueOf (tubeAmountParam, 0.0f), 1.8f, true, 0.15f);

    if ((hasLevellers() || isDrumBus) && airAmountParam != nullptr)
        airBand.processExcite (buffer, valueOf (airAmountParam, 0.0f));

    if (hasLevellers())
        processLeveller (compRider, levelFollowOnParam, buffer);

    if (descriptor.hasCompressor)
    {
        if (descriptor.hasPreCompressor)
        {
            preCompressor.thresholdDb = thresholdDb() + 5.0f;
            preCompressor.process (buffer, buffer);
        }

        compressor.process (buffer, buffer);
        // exchange is used as a store for the meter's reading; the old value is discarded.
        compressorGainReductionDb.exchange (compressor.gainReductionDb, std::memory_order_relaxed);

        // A negative target reduction becomes make-up gain: -6 dB gives +6 dB, a factor of about
        // 1.995. A positive target adds no gain here and only affects the levellers' target.
        const float target = usableTargetGainReductionDb();
        if (target < 0.0f)
            buffer.applyGain (dbToGain (-target));
    }

    if (descriptor.hasDeEsser && deesserAmountParam != nullptr)
    {
        float amount = valueOf (deesserAmountParam, 0.0f);
        // Backing vocals get 1.6 times the de-esser amount, capped at 1: 0.5 becomes 0.8, and 0.7
        // becomes 1.
        if (isBackingVocalBus)
            amount = juce::jmin (amount * 1.6f, 1.0f);
        deEsser.amount = juce::jlimit (0.0f, 1.0f, amount);
        deEsser.process (buffer);
    }

    // The cut and boost bands and the high cut in one pass.
    std::array<IirStage*, maxCutBands + maxBoostBands + 1> equaliser {};
    // The array has room for every cut band, every boost band and the high cut.
    size_t equaliserStages = 0;
    for (int i = 0; i < numCutBands; ++i)
        equaliser[equaliserStages++] = &cutFilters[(size_t) i];
    for (int i = 0; i < numBoostBands; ++i)
        equaliser[equaliserStages++] = &boostFilters[(size_t) i];
    if (descriptor.hasHighCut)
        equaliser[equaliserStages++] = &highCutFilter;
    // One cascade call runs the cut bands, then the boost bands, then the high cut.
    runStages (equaliser.data(), equaliserStages, buffer);

    if (descriptor.hasGate)
        gate.process (buffer);

    if (isBass && pocketParam != nullptr)
    {
        const float pocketDb = valueOf (pocketParam, 0.0f);
        // The pocket runs only with a depth above 0.01 dB, a frequency above 20 Hz and a usable
        // rate.
        if (pocketDb > 0.01f && live.duckSourceFrequencyHz > 20.0f && isUsableSampleRate (sampleRate))
        {
            // The notch coefficients are rebuilt only when depth or frequency change, or after the
            // inputs were forgotten.
            if (pocketFilterInputs.changed ({ pocketDb, live.duckSourceFrequencyHz }))
                assignCoefficients (duckFilter, ArrayCoefficients::makePeakFilter (
                                                    sampleRate, clampFilterFrequency (sampleRate, live.duckSourceFrequencyHz),
                                                    duckQ, peakFactor (-pocketDb)));
            runStage (duckFilter, buffer);
        }
    }

    if (hasLevellers())
        processLeveller (stability, stabilityOnParam, buffer);

    if (delayLevelParam != nullptr)
    {
        const float level = valueOf (delayLevelParam, 0.0f);
        if (descriptor.hasDelay)
            echo.process (buffer, level);
        else if (descriptor.hasPingPong)
            pingPong.process (buffer, level);
    }

    followOutputEnvelope (buffer);
    publishLevels();

    if (duckAmountParam != nullptr)
        duckAgainstSnare (buffer);

    if (room != nullptr && roomLevelParam != nullptr)
    {
        const float level = valueOf (roomLevelParam, 0.0f);
        if (level > 0.001f)
            processRoomSend (buffer, level);
    }

    if (vocalDuckParam != nullptr)
        duckAgainstVocal (buffer);
}

void ChannelStripProcessor::processLeveller (AutoLeveller& leveller, ParameterPointer onSwitch,
                                             juce::AudioBuffer<float>& buffer) noexcept
{
    if (onSwitch == nullptr)
        return;

    // A switch value above 0.5 means on.
    if (onSwitch->load (std::memory_order_relaxed) > 0.5f)
    {
        leveller.active.store (true, std::memory_order_relaxed);
    }
    else if (leveller.active.load (std::memory_order_relaxed))
    {
        // Switched off: the correction goes at once, not by its smoothing.
        leveller.active.store (false, std::memory_order_relaxed);
        leveller.gainDb.store (0.0f, std::memory_order_relaxed);
        leveller.wantedGainDb = 0.0f;
    }

    // process runs even when the switch is off, and returns at once while the leveller is
    // inactive.
    leveller.process (buffer, levellerTargetDb());
}

void ChannelStripProcessor::followOutputEnvelope (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const auto* const* samples = buffer.getArrayOfReadPointers();
    float envelope = outputEnvelope;

    // A peak follower: it moves toward a higher peak with the 2 ms coefficient, and otherwise
    // shrinks by the 80 ms coefficient each sample without tracking the lower level.
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float peak = peakAcrossChannels (samples, channels, n);
        if (peak > envelope)
            envelope = (1.0f - outputAttackCoeff) * peak + outputAttackCoeff * envelope;
        else
            envelope *= outputReleaseCoeff;
    }

    flushTiny (envelope);
    outputEnvelope = envelope;
}

void ChannelStripProcessor::publishLevels() noexcept
{
    // With no shared slot for this key, nothing is published.
    if (publishedEnvelope != nullptr)
        SharedChannelLevels::publish (*publishedEnvelope, outputEnvelope);

    // The snare also publishes its duck frequency, which duckAgainstSnare reads on the overhead.
    if (isSnare)
        SharedChannelLevels::publish (SharedChannelLevels::snareDuckFrequencyHz, live.duckSourceFrequencyHz);
}

// Ducks once per block, with coefficients scaled to the block length. The envelope follows the
// snare's published envelope, and the depth in dB is that envelope times the amount: an envelope
// of 0.5 with 6 dB gives a 3 dB target cut.
void ChannelStripProcessor::duckAgainstSnare (juce::AudioBuffer<float>& buffer) noexcept
{
    const float amountDb = valueOf (duckAmountParam, 0.0f);
    const float snare = finiteOr (SharedChannelLevels::read (SharedChannelLevels::snareEnvelope), 0.0f);
    // A NaN frequency fails the 20 Hz test below, so no cut runs.
    const float frequencyHz = SharedChannelLevels::read (SharedChannelLevels::snareDuckFrequencyHz);

    const int numSamples = buffer.getNumSamples();
    const float a = blockCoefficient (duckAttackCoeff, numSamples);
    const float r = blockCoefficient (duckReleaseCoeff, numSamples);

    if (snare > duckEnvelope)
        duckEnvelope = a * duckEnvelope + (1.0f - a) * snare;
    else
        duckEnvelope = r * duckEnvelope + (1.0f - r) * snare;

    const float target = duckEnvelope * amountDb;
    if (target > duckDepthDb)
        duckDepthDb = a * duckDepthDb + (1.0f - a) * target;
    else
        duckDepthDb = r * duckDepthDb + (1.0f - r) * target;

    flushTiny (duckEnvelope);
    flushTiny (duckDepthDb);

    // While the duck is deep enough the coefficients are rebuilt every block; at 0.05 dB or less
    // the stage is skipped and its history left as it was.
    if (frequencyHz > 20.0f && duckDepthDb > 0.05f && isUsableSampleRate (sampleRate))
    {
        assignCoefficients (duckFilter, ArrayCoefficients::makePeakFilter (
                                            sampleRate, clampFilterFrequency (sampleRate, frequencyHz), duckQ,
                                            peakFactor (-duckDepthDb)));
        runStage (duckFilter, buffer);
    }
}

void ChannelStripProcessor::duckAgainstVocal (juce::AudioBuffer<float>& buffer) noexcept
{
    const float amountDb = valueOf (vocalDuckParam, 0.0f);
    // The negated comparison also returns for a NaN amount.
    if (! (amountDb > 0.01f) || ! isUsableSampleRate (sampleRate))
        return;

    const float vocal = finiteOr (SharedChannelLevels::read (SharedChannelLevels::vocalEnvelope), 0.0f);
    // The control values take precedence over the report's times, with floors of 1 ms and 5 ms.
    const float attackMs = juce::jmax (valueOf (duckAttackMsParam, live.melodyDuckAttackMs), 1.0f);
    const float releaseMs = juce::jmax (valueOf (duckReleaseMsParam, live.melodyDuckReleaseMs), 5.0f);

    const auto fs = static_cast<float> (sampleRate);
    const int numSamples = buffer.getNumSamples();
    const float a = blockCoefficient (perSampleCoefficient (attackMs * 0.001f, fs), numSamples);
    const float r = blockCoefficient (perSampleCoefficient (releaseMs * 0.001f, fs), numSamples);

    if (vocal > melodyDuckEnvelope)
        melodyDuckEnvelope = (1.0f - a) * vocal + a * melodyDuckEnvelope;
    else
        melodyDuckEnvelope = (1.0f - r) * vocal + r * melodyDuckEnvelope;

    flushTiny (melodyDuckEnvelope);

    const float levelDb = melodyDuckEnvelope > 0.000001f ? 20.0f * std::log10 (melodyDuckEnvelope) : -100.0f;
    // The duck grows in a straight line from none at a vocal level of -40 dB to the full amount at
    // 0 dB: a vocal at -20 dB with an amount of 6 dB gives 0.5 × 6 = 3 dB of cut.
    const float duckDb = juce::jlimit (0.0f, 1.0f, (levelDb + 40.0f) / 40.0f) * amountDb;
    buffer.applyGain (dbToGain (-duckDb));
}

void ChannelStripProcessor::processRoomSend (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    // The send copy lives in a buffer sized by prepare; a longer block goes through in pieces.
    const int channels = juce::jmin (buffer.getNumChannels(), sendBuffer.getNumChannels());
    // The chunk length is the block size prepare sized the send buffer for.
    const int chunk = sendBuffer.getNumSamples();
    if (channels <= 0 || chunk <= 0)
        return;

    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        const int length = juce::jmin (chunk, buffer.getNumSamples() - start);
        // This buffer points into sendBuffer's memory, so each piece needs no allocation.
        juce::AudioBuffer<float> send (sendBuffer.getArrayOfWritePointers(), channels, length);

        for (int c = 0; c < channels; ++c)
            send.copyFrom (c, 0, buffer, c, start, length);

        // The room processes the copy in place; its output is added to the dry signal at the send
        // level, and the dry signal stays.
        room->process (send);

        for (int c = 0; c < channels; ++c)
            buffer.addFrom (c, start, send, c, 0, length, level);
    }
}

void ChannelStripProcessor::processListen (juce::AudioBuffer<float>& buffer, int band) noexcept
{
    // A boost band the strip does not have, or a negative value other than the cut
    // bands, leaves the block as the layer and phase steps made it.
    if (band >= 0)
    {
        // A non-negative value indexes a boost band, and the block becomes that band's band-passed
        // signal.
        if (band < numBoostBands)
            runStage (boostListenFilters[(size_t) band], buffer);
        return;
    }
    // -1 means all cut bands; any other negative value except -2 leaves the block alone.
    if (band != -1)
        return;

    // The sum of the band-passed regions around every cut frequency; silence on a strip
    // without cut bands, whose listen buffers stay empty.
    const int channels = juce::jmin (buffer.getNumChannels(), listenDryBuffer.getNumChannels());
    const int chunk = listenDryBuffer.getNumSamples();
    if (channels <= 0 || chunk <= 0)
    {
        buffer.clear();
        return;
    }

    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        const int length = juce::jmin (chunk, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> dry (listenDryBuffer.getArrayOfWritePointers(), channels, length);
        juce::AudioBuffer<float> bandCopy (listenBandBuffer.getArrayOfWritePointers(), channels, length);

        for (int c = 0; c < channels; ++c)
            dry.copyFrom (c, 0, buffer, c, start, length);
        // The segment is cleared only after the copy, so the sum starts from silence.
        buffer.clear (start, length);

        for (int i = 0; i < numCutBands; ++i)
        {
            // Each cut band filters a fresh copy of the dry signal, so the bands add side by side
            // instead of in series.
            for (int c = 0; c < channels; ++c)
                bandCopy.copyFrom (c, 0, dry, c, 0, length);
            runStage (cutListenFilters[(size_t) i], bandCopy);
            for (int c = 0; c < channels; ++c)
                buffer.addFrom (c, start, bandCopy, c, 0, length);
        }
    }
}

//==============================================================================
void ChannelStripProcessor::applyReportValues (const ReportValues& values)
{
    // Accumulates into newestSettings: a row missing from values keeps the setting from the last
    // report, and the whole set is then handed over in one piece.
    auto& s = newestSettings;

    if (descriptor.hasLowCut)
        s.lowCutHz = readNumber (values, isBackingVocalBus ? "Low Cut" : "lowcut", s.lowCutHz);
    if (descriptor.hasHighCut)
        s.highCutHz = readNumber (values, isBackingVocalBus ? "High Cut" : "highcut", s.highCutHz);

    for (int i = 0; i < numCutBands; ++i)
    {
        const auto b = (size_t) i;
        s.cutFrequencyHz[b] = readNumber (values, descriptor.cutBands[b].id, s.cutFrequencyHz[b]);
        s.cutQ[b] = readNumber (values, descriptor.cutBands[b].qId, s.cutQ[b]);
    }

    for (int i = 0; i < numBoostBands; ++i)
    {
        const auto b = (size_t) i;
        s.boostFrequencyHz[b] = readNumber (values, descriptor.boostBands[b].id, s.boostFrequencyHz[b]);
        s.boostQ[b] = readNumber (values, descriptor.boostBands[b].qId, s.boostQ[b]);
    }

    if (descriptor.hasCompressor)
    {
        // The target is read into a local copy and stored only once, after every row of this block
        // has been read.
        float target = targetGainReductionDb.load();
        s.attackMs = readNumber (values, "attack", s.attackMs);
        s.releaseMs = readNumber (values, "release", s.releaseMs);
        s.ratio = readRatio (values, "ratio", s.ratio);
        s.kneeDb = readKnee (values, "knee", s.kneeDb);
        target = readNumber (values, "gain reduction", target);

        if (descriptor.hasPreCompressor)
        {
            s.attack2Ms = readNumber (values, "attack2", s.attack2Ms);
            s.release2Ms = readNumber (values, "release2", s.release2Ms);
            s.ratio2 = readRatio (values, "ratio2", s.ratio2);
            s.knee2Db = readKnee (values, "knee2", s.knee2Db);
        }

        if (isBackingVocalBus)
        {
            // The report writes some of this block's keys with a second blank after the
            // label; a key with the leading blank is read after the plain one.
            s.attackMs = readNumber (values, " Comp Attack", readNumber (values, "Comp Attack", s.attackMs));
            s.releaseMs = readNumber (values, " Comp Release", readNumber (values, "Comp Release", s.releaseMs));
            // For ratio and knee, unlike attack and release, the plain key wins whenever it has
            // text, and the key with the leading blank is only a fallback.
            s.ratio = hasText (values, "Comp Ratio") ? readRatio (values, "Comp Ratio", s.ratio)
                                                     : readRatio (values, " Comp Ratio", s.ratio);
            s.kneeDb = hasText (values, "Comp Knee") ? readKnee (values, "Comp Knee", s.kneeDb)
                                                     : readKnee (values, " Comp Knee", s.kneeDb);
        }

        if (isBackingVocalBus || isVocal)
        {
            // The rider uses the pre-compressor's attack2 and release2 settings.
            s.attack2Ms = readNumber (values, "Comp Rider Attack", s.attack2Ms);
            s.release2Ms = readNumber (values, "Comp Rider Release", s.release2Ms);
        }

        targetGainReductionDb.store (target);
    }

    if (hasLevellers())
    {
        // Without their rows these times are derived again rather than kept: an attack2 of 20 ms
        // gives a stability attack of 60 ms, and a release2 of 80 ms gives the 200 ms floor.
        s.stabilityAttackMs = readNumber (values, "Stability Attack", juce::jmax (3.0f * s.attack2Ms, 30.0f));
        s.stabilityReleaseMs = readNumber (values, "Stability Release", juce::jmax (2.0f * s.release2Ms, 200.0f));
    }

    if (descriptor.hasDeEsser)
        s.deEsserFrequencyHz = juce::jmax (
            readNumber (values, isBackingVocalBus ? "DeEsser" : "Vocal Deesser", s.deEsserFrequencyHz), 1000.0f);

    if (descriptor.hasGate)
        s.gateSustainMs = juce::jmax (readNumber (values, "sustain", s.gateSustainMs), 10.0f);

    // Enhancer frequencies; without their row they fall back on a boost band's frequency.
    const auto rowOrBand = [&values, &s] (const char* row, int band)
    {
        // A row that is absent, empty, zero or negative falls back on the boost band's frequency.
        const float f = readNumber (values, row, 0.0f);
        return f > 0.0f ? f : s.boostFrequencyHz[(size_t) band];
    };

    if (isKick && numBoostBands >= 1)
    {
        // Example: with no row and boost band 0 at 60 Hz the sub frequency is 60 Hz; 10 Hz would
        // be raised to 20 Hz.
        s.subFrequencyHz = juce::jmax (rowOrBand ("Sub Resonance", 0), 20.0f);
    }
    else if (isSnare && numBoostBands >= 2)
    {
        s.snapFrequencyHz = juce::jmax (rowOrBand ("Snap Saturation", 1), 200.0f);
        const float layerDecay = readNumber (values, "SynthLayer decay", 0.0f);
        // The layer decay is 8 times the row: 15 gives 120 ms. An absent or zero row gives 0,
        // which makes adoptStageSettings keep the decay taken from the gate sustain.
        s.layerDecayMs = layerDecay > 0.0f ? 8.0f * layerDecay : 0.0f;
    }
    else if (isVocal && numBoostBands >= 2)
    {
        s.airFrequencyHz = juce::jmax (rowOrBand ("Air Saturation", 1), 200.0f);
    }
    else if (isBackingVocalBus)
    {
        // An absent row reads as 2000 Hz and is taken; a value of 200 Hz or less leaves the
        // current frequency.
        const float f = readNumber (values, "Air", 2000.0f);
        if (f > 200.0f)
            s.airFrequencyHz = f;
    }

    if (isSnare)
    {
        // The snare's duck frequency comes from its row, else from boost band 0, else 200 Hz, and
        // is at least 20 Hz.
        float f = readNumber (values, "Overhead duck", 0.0f);
        if (! (f > 0.0f))
            f = numBoostBands > 0 ? s.boostFrequencyHz[0] : 200.0f;
        s.duckSourceFrequencyHz = juce::jmax (f, 20.0f);
    }

    if (descriptor.hasDelay || descriptor.hasPingPong)
    {
        s.delayMs = juce::jmax (readNumber (values, "Delay", s.delayMs), 1.0f);
        if (hasText (values, "Feedback"))
            s.feedback = juce::jlimit (0.0f, 0.95f, readNumber (values, "Feedback", s.feedback * 100.0f) / 100.0f);
    }

    if (isMelodyBus)
    {
        s.melodyDuckAttackMs = juce::jmax (readNumber (values, "Melody Bus Duck Attack", s.melodyDuckAttackMs), 1.0f);
        s.melodyDuckReleaseMs = juce::jmax (readNumber (values, "Melody Bus Duck Release", s.melodyDuckReleaseMs), 5.0f);
    }

    // fromReport makes a later prepare derive the stage settings again from these values.
    s.fromReport = true;
    pendingSettings.publish (s);
}

void ChannelStripProcessor::applyRoomValues (const ReportValues& reportValues)
{
    // The room gets only keys that begin with the prefix and a blank, with that beginning removed:
    // a key "<prefix> X" reaches the room as "X".
    const auto prefix = roomBlockPrefix (descriptor.key);
    if (room == nullptr || prefix.isEmpty())
        return;

    const auto start = prefix + " ";
    ReportValues roomValues;
    for (const auto& [key, value] : reportValues)
        if (key.startsWith (start))
            roomValues[key.substring (start.length())] = value;

    // When no key matches, the room keeps the settings it had.
    if (! roomValues.empty())
        room->applyReportValues (roomValues);
}
