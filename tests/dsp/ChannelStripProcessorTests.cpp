#include "core/MixReport.h"
#include "core/PluginProcessor.h"
#include "dsp/ChannelStripProcessor.h"
#include "dsp/SharedChannelLevels.h"

#include "support/AllocationGuard.h"
#include "support/MeasuredCases.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
// Descriptor indexes (the fixed order of the channels).
enum StripIndex
{
    vocal = 0, backingVocalBus, bass, instrumentBus, melodyBus, drumBus, kick, snare, hihat,
    tom1, tom2, tom3, tom4, overhead, numStrips
};

const ReportValues& defaultReport()
{
    static const auto all = parseKeyValueLines (buildMixReport (SongInfo {}));
    return all;
}

ReportValues defaultSection (int index)
{
    return sectionValues (defaultReport(), buildResultSections()[(size_t) index]);
}

// The real parameters of the plug-in, and strips built on them.
struct Rig
{
    QuillonPluginAudioProcessor processor;
    std::vector<ChannelDescriptor> descriptors = buildChannelDescriptors();

    std::unique_ptr<ChannelStripProcessor> makeStrip (int index, double sampleRate = 44100.0, int maxBlock = 512,
                                                      int channels = 2)
    {
        auto strip = std::make_unique<ChannelStripProcessor> (descriptors[(size_t) index], processor.parameters);
        strip->prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
        return strip;
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Every knob and switch away from its default, so every step of every chain runs.
    void setEverythingOn()
    {
        for (const auto& d : descriptors)
        {
            const auto& key = d.key;
            const auto setIfPresent = [this, &key] (const char* suffix, float value)
            {
                if (processor.parameters.getParameter (key + "_" + suffix) != nullptr)
                    set (key + "_" + suffix, value);
            };
            setIfPresent ("threshold", -30.0f);
            setIfPresent ("cutGain", -4.0f);
            setIfPresent ("deesserAmount", 0.8f);
            setIfPresent ("subAmount", 4.0f);
            setIfPresent ("snapAmount", 2.0f);
            setIfPresent ("tubeAmount", 2.0f);
            setIfPresent ("airAmount", 2.0f);
            setIfPresent ("layerLevel", 0.6f);
            setIfPresent ("delayLevel", 0.5f);
            setIfPresent ("roomLevel", 0.5f);
            setIfPresent ("phaseInvert", 1.0f);
            setIfPresent ("duckAmount", 4.0f);
            setIfPresent ("pocket", 2.0f);
            setIfPresent ("vocalDuck", 5.0f);
            setIfPresent ("levelFollowOn", 1.0f);
            setIfPresent ("stabilityOn", 1.0f);
            for (const auto& band : d.boostBands)
                set (key + "_" + band.id + "Gain", 3.0f);
        }
    }
};

// Runs a whole buffer through the strip in blocks of blockSize.
void run (ChannelStripProcessor& strip, juce::AudioBuffer<float>& buffer, int blockSize)
{
    signals::processInBlocks (buffer, blockSize, [&strip] (juce::AudioBuffer<float>& block) { strip.process (block); });
}

// Level (dB) at a frequency of a steady sine after the strip, measured over the last
// quarter of a run of the given length.
double steadyGainDb (ChannelStripProcessor& strip, double frequencyHz, double sampleRate, float amplitude = 0.25f,
                     double seconds = 0.5)
{
    const int length = (int) (seconds * sampleRate);
    auto buffer = signals::makeBuffer (2, length);
    signals::sine (buffer, frequencyHz, sampleRate, amplitude);
    run (strip, buffer, 256);
    const int start = length * 3 / 4;
    return signals::levelAtFrequencyDb (buffer, 0, frequencyHz, sampleRate, start, length - start)
         - signals::toDb (amplitude);
}
} // namespace

//==============================================================================
TEST (ChannelStrip, SilenceStaysExactlyZero)
{
    Rig rig;
    for (const bool everythingOn : { false, true })
    {
        if (everythingOn)
            rig.setEverythingOn();

        for (int i = 0; i < numStrips; ++i)
        {
            auto strip = rig.makeStrip (i);
            strip->applyReportValues (defaultSection (i));
            strip->applyRoomValues (defaultReport());

            auto buffer = signals::makeBuffer (2, 4096);
            run (*strip, buffer, 512);

            int nonZero = 0;
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    nonZero += buffer.getSample (c, n) != 0.0f ? 1 : 0;
            EXPECT_EQ (nonZero, 0) << rig.descriptors[(size_t) i].key << (everythingOn ? " (everything on)" : "");
        }
    }
}

TEST (ChannelStrip, FiniteOutputOnNoiseAndDrumsAtEveryRateAndBlockSize)
{
    Rig rig;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 1, 64, 512 })
            for (int i = 0; i < numStrips; ++i)
            {
                auto strip = rig.makeStrip (i, rate, blockSize);
                strip->applyReportValues (defaultSection (i));
                strip->applyRoomValues (defaultReport());

                auto noise = signals::makeBuffer (2, 2048);
                signals::noise (noise, 0.7f, (uint32_t) i + 1);
                auto drums = signals::makeBuffer (2, 2048);
                signals::drumHits (drums, rate, 700, (uint32_t) i + 1);

                for (auto* buffer : { &noise, &drums })
                {
                    run (*strip, *buffer, blockSize);
                    EXPECT_EQ (signals::countNonFinite (*buffer), 0)
                        << rig.descriptors[(size_t) i].key << " at " << rate << " Hz, block " << blockSize;
                    EXPECT_GT (signals::peak (*buffer, 0), 0.0);
                }
            }
}

// Buffers other than the prepared stereo block: no samples, one channel, a third channel
// the stages were not prepared for, and a block twice the prepared length.
TEST (ChannelStrip, OddBuffersPassWithoutFault)
{
    Rig rig;
    rig.setEverythingOn();
    for (int i = 0; i < numStrips; ++i)
    {
        auto strip = rig.makeStrip (i, 44100.0, 512);
        strip->applyReportValues (defaultSection (i));
        strip->applyRoomValues (defaultReport());

        for (const auto& [channels, samples] : { std::pair { 2, 0 }, std::pair { 1, 512 }, std::pair { 3, 512 },
                                                 std::pair { 2, 1024 }, std::pair { 0, 64 } })
        {
            for (const int band : { -2, -1, 0 })
            {
                strip->listenBand = band;
                auto buffer = signals::makeBuffer (channels, samples);
                signals::drumHits (buffer, 44100.0, 300);
                strip->process (buffer);
                EXPECT_EQ (signals::countNonFinite (buffer), 0)
                    << rig.descriptors[(size_t) i].key << " " << channels << " x " << samples << " band " << band;
            }
        }
    }
}

// With a report that sets only the low cut (and puts the high cut out of reach), every
// other stage is flat at the parameters' defaults. Cuts up to 188 Hz take less than
// 0.01 dB from 1 kHz.
TEST (ChannelStrip, LowCutAloneIsFlatAtOneKilohertzAndMinusThreeAtItsCut)
{
    struct Case { int strip; double rate; float cutHz; };
    const Case cases[] = {
        { vocal, 44100.0, 116.0f }, { vocal, 48000.0, 100.0f }, { vocal, 96000.0, 188.0f },
        { backingVocalBus, 48000.0, 116.0f }, { bass, 44100.0, 44.0f }, { instrumentBus, 48000.0, 188.0f },
        { melodyBus, 96000.0, 150.0f }, { hihat, 44100.0, 150.0f }, { overhead, 44100.0, 188.0f },
    };

    Rig rig;
    for (const auto& c : cases)
    {
        const bool bvb = c.strip == backingVocalBus;
        ReportValues values;
        values[bvb ? "Low Cut" : "lowcut"] = juce::String (c.cutHz);
        values[bvb ? "High Cut" : "highcut"] = "1000000"; // beyond Nyquist: held at 0.49 fs

        auto strip = rig.makeStrip (c.strip, c.rate);
        strip->applyReportValues (values);
        const auto& key = rig.descriptors[(size_t) c.strip].key;

        EXPECT_NEAR (steadyGainDb (*strip, 1000.0, c.rate), 0.0, 0.01) << key << " at " << c.rate;
        EXPECT_NEAR (steadyGainDb (*strip, c.cutHz, c.rate, 0.25f, 2.0), -3.01, 0.05) << key << " at " << c.rate;
    }
}

TEST (ChannelStrip, DrumBusCompressorReductionOnDc)
{
    struct Case { float thresholdDb; const char* ratio; const char* knee; float dc; float expectedReductionDb; };
    const float level = 20.0f * std::log10 (0.5f);
    const Case cases[] = {
        // The default report's drum bus: 1.62:1, soft knee, -1.6 dB target.
        { -20.0f, nullptr, nullptr, 0.5f, (level + 20.0f) * (1.0f - 1.0f / 1.62f) },
        { -10.0f, nullptr, nullptr, 0.5f, (level + 10.0f) * (1.0f - 1.0f / 1.62f) },
        { 0.0f, nullptr, nullptr, 0.5f, 0.0f },
        { -20.0f, "2.6:1", "hard", 0.5f, (level + 20.0f) * (1.0f - 1.0f / 2.6f) },
        { -20.0f, "4", "hard", 0.5f, (level + 20.0f) * 0.75f },
        // At the threshold a 6 dB soft knee already reduces by W/8 x (1 - 1/R); a hard knee does not.
        { -20.0f, "2:1", "SOFT", 0.1f, 0.75f * 0.5f },
        { -20.0f, "2:1", "hard", 0.1f, 0.0f },
    };

    Rig rig;
    for (const auto& c : cases)
    {
        rig.set ("drumBus_threshold", c.thresholdDb);
        auto strip = rig.makeStrip (drumBus);
        auto values = defaultSection (drumBus);
        if (c.ratio != nullptr)
            values["ratio"] = c.ratio;
        if (c.knee != nullptr)
            values["knee"] = c.knee;
        strip->applyReportValues (values);

        auto buffer = signals::makeBuffer (2, 44100);
        signals::dc (buffer, c.dc);
        run (*strip, buffer, 512);

        const float reduction = strip->compressorGainReductionDb.load();
        EXPECT_NEAR (reduction, c.expectedReductionDb, 0.02) << c.thresholdDb << " " << (c.ratio ? c.ratio : "");
        // The make-up gain of the report's -1.6 dB target follows the compressor.
        const double outputDb = signals::toDb (buffer.getSample (0, buffer.getNumSamples() - 1));
        EXPECT_NEAR (outputDb, signals::toDb (c.dc) - c.expectedReductionDb + 1.6, 0.02);
    }
}

TEST (ChannelStrip, MakeUpGainFollowsANegativeTargetOnly)
{
    struct Case { const char* target; double expectedDb; };
    const Case cases[] = { { "-0.6", 0.6 }, { "-3", 3.0 }, { "0", 0.0 }, { "2", 0.0 }, { "", 0.0 } };

    Rig rig;
    for (const auto& c : cases)
    {
        auto strip = rig.makeStrip (vocal);
        strip->applyReportValues ({ { "gain reduction", c.target } });
        // The vocal at its defaults is a 100 Hz low cut and flat stages; the 0 dB threshold
        // leaves a -26 dB sine alone.
        EXPECT_NEAR (steadyGainDb (*strip, 1000.0, 44100.0, 0.05f), c.expectedDb, 0.01) << c.target;
    }
}

TEST (ChannelStrip, ListenBandsPassTheirRegionAndValuesWithoutABandStillListen)
{
    Rig rig;

    // The instrument bus's one cut band (1292 Hz, Q 3.5) and the vocal's first boost band (116 Hz, Q 1).
    {
        auto strip = rig.makeStrip (instrumentBus);
        strip->applyReportValues (defaultSection (instrumentBus));
        strip->listenBand = -1;
        EXPECT_NEAR (steadyGainDb (*strip, 1292.0, 44100.0), 0.0, 0.05);
        EXPECT_LT (steadyGainDb (*strip, 2584.0, 44100.0), -12.0);
    }
    {
        auto strip = rig.makeStrip (vocal);
        strip->applyReportValues (defaultSection (vocal));
        strip->listenBand = 0;
        EXPECT_NEAR (steadyGainDb (*strip, 116.0, 44100.0, 0.25f, 1.0), 0.0, 0.05);
        EXPECT_LT (steadyGainDb (*strip, 2000.0, 44100.0), -20.0);
    }

    // A value that names no band of the strip is listen mode all the same: -1 without cut
    // bands is silence, any other value leaves the block as the phase step made it.
    rig.set ("bass_phaseInvert", 1.0f);
    struct Case { int strip; int band; float gain; };
    for (const auto& c : { Case { drumBus, -1, 0.0f }, Case { melodyBus, -1, 0.0f }, Case { backingVocalBus, -1, 0.0f },
                           Case { bass, 5, -1.0f }, Case { vocal, 3, 1.0f }, Case { kick, -7, 1.0f } })
    {
        auto strip = rig.makeStrip (c.strip);
        strip->applyReportValues (defaultSection (c.strip));
        strip->listenBand = c.band;

        auto buffer = signals::makeBuffer (2, 4096);
        signals::drumHits (buffer, 44100.0, 1000);
        const juce::AudioBuffer<float> input (buffer);
        run (*strip, buffer, 512);

        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                differing += buffer.getSample (ch, n) != c.gain * input.getSample (ch, n) ? 1 : 0;
        EXPECT_EQ (differing, 0) << rig.descriptors[(size_t) c.strip].key << " band " << c.band;
    }
}

TEST (ChannelStrip, ListenModePublishesNothing)
{
    Rig rig;
    rig.set ("vocal_threshold", -30.0f);
    rig.set ("vocal_deesserAmount", 1.0f);
    auto strip = rig.makeStrip (vocal);
    strip->applyReportValues (defaultSection (vocal));

    auto loud = signals::makeBuffer (2, 22050);
    signals::noise (loud, 0.8f);
    run (*strip, loud, 512);

    const float compressor = strip->compressorGainReductionDb.load();
    const float deEsser = strip->deEsser.gainReductionDb.load();
    const float envelope = SharedChannelLevels::vocalEnvelope.load();
    ASSERT_GT (compressor, 1.0f);
    ASSERT_GT (envelope, 0.01f);

    for (const int band : { -1, 1 })
    {
        strip->listenBand = band;
        auto quiet = signals::makeBuffer (2, 22050);
        signals::sine (quiet, 440.0, 44100.0, 0.01f);
        run (*strip, quiet, 512);

        EXPECT_EQ (strip->compressorGainReductionDb.load(), compressor) << band;
        EXPECT_EQ (strip->deEsser.gainReductionDb.load(), deEsser) << band;
        EXPECT_EQ (SharedChannelLevels::vocalEnvelope.load(), envelope) << band;
    }
}

TEST (ChannelStrip, MelodyBusDucksUnderTheVocalEnvelope)
{
    // No duck at -40 dBFS or below, the full amount at full scale, linear in dB between.
    struct Case { float vocalEnvelope; double expectedDuckDb; };
    const Case cases[] = { { 1.0f, 6.0 }, { 0.1f, 3.0 }, { 0.0316228f, 1.5 }, { 0.01f, 0.0 }, { 0.0f, 0.0 } };

    Rig rig;
    for (const auto& c : cases)
    {
        SharedChannelLevels::vocalEnvelope.store (c.vocalEnvelope);
        auto strip = rig.makeStrip (melodyBus);
        rig.set ("melodyBus_vocalDuck", 0.0f);
        const double undisturbed = steadyGainDb (*strip, 1000.0, 44100.0);
        rig.set ("melodyBus_vocalDuck", 6.0f);
        const double ducked = steadyGainDb (*strip, 1000.0, 44100.0);
        EXPECT_NEAR (undisturbed - ducked, c.expectedDuckDb, 0.02) << c.vocalEnvelope;
    }

    // A vocal strip in the same process drives it: its published envelope sets the duck.
    auto vocalStrip = rig.makeStrip (vocal);
    auto melody = rig.makeStrip (melodyBus);
    rig.set ("melodyBus_vocalDuck", 6.0f);
    auto voice = signals::makeBuffer (2, 22050);
    signals::sine (voice, 500.0, 44100.0, 0.3f);
    auto music = signals::makeBuffer (2, 22050);
    signals::sine (music, 1000.0, 44100.0, 0.25f);
    for (int start = 0; start < 22050; start += 256)
    {
        const int n = juce::jmin (256, 22050 - start);
        juce::AudioBuffer<float> v (voice.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> m (music.getArrayOfWritePointers(), 2, start, n);
        vocalStrip->process (v);
        melody->process (m);
    }
    const float envelope = SharedChannelLevels::vocalEnvelope.load();
    EXPECT_GT (envelope, 0.2f); // a peak follower sits a little below a sine's peak
    const double expectedDuck = (20.0 * std::log10 (envelope) + 40.0) / 40.0 * 6.0;

    auto reference = rig.makeStrip (melodyBus);
    rig.set ("melodyBus_vocalDuck", 0.0f);
    const double undisturbed = steadyGainDb (*reference, 1000.0, 44100.0);
    const double ducked = signals::levelAtFrequencyDb (music, 0, 1000.0, 44100.0, 16000, 6000) - signals::toDb (0.25);
    EXPECT_NEAR (undisturbed - ducked, expectedDuck, 0.05);
}

TEST (ChannelStrip, OverheadDucksAgainstTheSnare)
{
    Rig rig;
    auto overheadStrip = rig.makeStrip (overhead);
    overheadStrip->applyReportValues (defaultSection (overhead));
    SharedChannelLevels::snareDuckFrequencyHz.store (1000.0f);
    SharedChannelLevels::snareEnvelope.store (1.0f);

    rig.set ("overhead_duckAmount", 0.0f);
    const double undisturbed = steadyGainDb (*overheadStrip, 1000.0, 44100.0, 0.05f, 1.0);

    // A held snare envelope of 1 settles at the full duck amount at the snare's frequency.
    rig.set ("overhead_duckAmount", 6.0f);
    EXPECT_NEAR (undisturbed - steadyGainDb (*overheadStrip, 1000.0, 44100.0, 0.05f, 1.0), 6.0, 0.02);
    rig.set ("overhead_duckAmount", 3.0f);
    SharedChannelLevels::snareEnvelope.store (0.5f);
    EXPECT_NEAR (undisturbed - steadyGainDb (*overheadStrip, 1000.0, 44100.0, 0.05f, 2.0), 1.5, 0.02);

    // The snare falls silent: the depth decays and the duck filter stops running.
    SharedChannelLevels::snareEnvelope.store (0.0f);
    EXPECT_NEAR (undisturbed - steadyGainDb (*overheadStrip, 1000.0, 44100.0, 0.05f, 2.0), 0.0, 0.01);

    // A snare strip publishes its output envelope and its duck frequency: 80 Hz before any
    // report, then its first boost band's (the default report gives no "Overhead duck").
    auto snareStrip = rig.makeStrip (snare);
    auto hit = signals::makeBuffer (2, 4410);
    signals::sine (hit, 200.0, 44100.0, 0.8f);
    run (*snareStrip, hit, 441);
    EXPECT_GT (SharedChannelLevels::snareEnvelope.load(), 0.6f);
    EXPECT_LE (SharedChannelLevels::snareEnvelope.load(), 0.8f);
    EXPECT_EQ (SharedChannelLevels::snareDuckFrequencyHz.load(), 80.0f);

    snareStrip->applyReportValues (defaultSection (snare));
    run (*snareStrip, hit, 441);
    EXPECT_EQ (SharedChannelLevels::snareDuckFrequencyHz.load(), 116.0f);
}

TEST (ChannelStrip, NoHeapUseInProcessAcrossStripsBlockSizesAndModes)
{
    Rig rig;
    rig.setEverythingOn();
    SharedChannelLevels::snareEnvelope.store (0.7f);
    SharedChannelLevels::vocalEnvelope.store (0.5f);

    for (const int blockSize : { 1, 64, 512 })
        for (int i = 0; i < numStrips; ++i)
        {
            auto strip = rig.makeStrip (i, 48000.0, blockSize);
            auto buffer = signals::makeBuffer (2, 3072);
            signals::drumHits (buffer, 48000.0, 500);

            {
                AllocationGuard guard;
                int part = 0;
                signals::processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block)
                {
                    // Normal chain, then the cut bands, then a boost band, then normal again.
                    const int mode[] = { -2, -1, 0, -2 };
                    strip->listenBand = mode[juce::jmin (3, part++ * 4 * blockSize / 3072)];
                    strip->process (block);
                });
                EXPECT_EQ (guard.allocations(), 0) << rig.descriptors[(size_t) i].key << " block " << blockSize;
            }
            EXPECT_EQ (signals::countNonFinite (buffer), 0);

            // The first block after a report adopts it.
            strip->applyReportValues (defaultSection (i));
            strip->applyRoomValues (defaultReport());
            {
                AllocationGuard adoptGuard;
                run (*strip, buffer, blockSize);
                EXPECT_EQ (adoptGuard.allocations(), 0) << rig.descriptors[(size_t) i].key << " adopting";
            }
        }
}

// Every non-empty number of a section scaled by a factor (Q rows kept).
ReportValues scaledSection (int index, float factor)
{
    auto values = defaultSection (index);
    for (auto& entry : values)
        if (entry.second.isNotEmpty() && ! entry.first.endsWith ("Q") && entry.second.getFloatValue() != 0.0f)
            entry.second = juce::String (entry.second.getFloatValue() * factor);
    return values;
}

// The message thread applies reports and moves parameters while the audio thread runs
// blocks; the two share only atomics and the settings hand-over. When both stop, the last
// report published is the one in force: the strip then sounds like one given that report
// directly, and not like one given the report before it.
TEST (ChannelStripThreads, ReportsAndParametersWhileProcessing)
{
    Rig rig;
    for (const int index : { vocal, snare, melodyBus, bass })
    {
        const auto& key = rig.descriptors[(size_t) index].key;
        const auto altered = scaledSection (index, 1.5f);
        const auto last = scaledSection (index, 0.7f);

        auto strip = rig.makeStrip (index, 48000.0, 256);
        std::atomic<bool> messageThreadDone { false };
        std::atomic<int> blocks { 0 };
        std::atomic<int> nonFinite { 0 };

        std::thread audio ([&]
        {
            auto buffer = signals::makeBuffer (2, 256);
            while (! messageThreadDone.load() || blocks.load() < 50)
            {
                signals::drumHits (buffer, 48000.0, 300, (uint32_t) blocks.load());
                strip->process (buffer);
                nonFinite += signals::countNonFinite (buffer);
                ++blocks;
            }
        });

        for (int round = 0; round < 200; ++round)
        {
            strip->applyReportValues (round % 2 == 0 ? defaultSection (index) : altered);
            strip->applyRoomValues (defaultReport());
            strip->listenBand = (round % 4) - 2;
            rig.set (key + "_threshold", -10.0f - (float) (round % 30));
            rig.set (key + "_boost1Gain", (float) (round % 12) - 6.0f);
            (void) strip->compressorGainReductionDb.load();
            (void) strip->deEsser.gainReductionDb.load();
            (void) strip->compRider.gainDb.load();
        }
        strip->applyReportValues (last);
        strip->listenBand = -2;
        rig.set (key + "_threshold", -24.0f);
        rig.set (key + "_boost1Gain", 4.0f);
        messageThreadDone = true;
        audio.join();
        EXPECT_EQ (nonFinite.load(), 0) << key;

        // The same drum hits through this strip and through fresh ones; filter, compressor and
        // gate states converge within two seconds (the compressors' envelopes are the slowest).
        const auto render = [] (ChannelStripProcessor& s)
        {
            auto out = signals::makeBuffer (2, 3 * 48000);
            signals::drumHits (out, 48000.0, 4800, 3);
            run (s, out, 256);
            return out;
        };
        const auto difference = [] (const auto& a, const auto& b) { return signals::largestDifference (a, b, 2 * 48000); };

        const auto afterThreads = render (*strip);
        auto expected = rig.makeStrip (index, 48000.0, 256);
        expected->applyReportValues (last);
        auto stale = rig.makeStrip (index, 48000.0, 256);
        stale->applyReportValues (altered);

        const auto inForce = render (*expected);
        EXPECT_LT (difference (afterThreads, inForce), 1.0e-3) << key;
        EXPECT_GT (difference (render (*stale), inForce), 5.0e-2) << key << ": the check cannot tell the reports apart";
    }
}

//==============================================================================
TEST (ChannelStripReport, RowsBecomeSettings)
{
    Rig rig;
    using Settings = ChannelStripProcessor::Settings;
    struct Case
    {
        int strip;
        ReportValues rows;
        float (*field) (const Settings&);
        float expected;
    };
    const auto ratio = [] (const Settings& s) { return s.ratio; };
    const auto knee = [] (const Settings& s) { return s.kneeDb; };
    const Case cases[] = {
        { vocal, { { "ratio", "2.6:1" } }, ratio, 2.6f },
        { vocal, { { "ratio", "3" } }, ratio, 3.0f },
        { vocal, { { "knee", "SOFT" } }, knee, 6.0f },
        { vocal, { { "knee", "hard" } }, knee, 0.0f },
        { vocal, { { "attack", "1e999" } }, [] (const Settings& s) { return s.attackMs; }, 10.0f },
        { vocal, { { "cut2 Q", "nan" } }, [] (const Settings& s) { return s.cutQ[1]; }, 3.5f },
        { vocal, { { "cut3", "798" } }, [] (const Settings& s) { return s.cutFrequencyHz[2]; }, 798.0f },
        { vocal, { { "Vocal Deesser", "500" } }, [] (const Settings& s) { return s.deEsserFrequencyHz; }, 1000.0f },
        { vocal, { { "Delay", "0" } }, [] (const Settings& s) { return s.delayMs; }, 1.0f },
        { vocal, { { "Feedback", "120" } }, [] (const Settings& s) { return s.feedback; }, 0.95f },
        { vocal, { { "Feedback", "-5" } }, [] (const Settings& s) { return s.feedback; }, 0.0f },
        { vocal, { { "Feedback", "" } }, [] (const Settings& s) { return s.feedback; }, 0.3f },
        { vocal, {}, [] (const Settings& s) { return s.stabilityAttackMs; }, 30.0f },
        { vocal, {}, [] (const Settings& s) { return s.stabilityReleaseMs; }, 200.0f },
        { vocal, { { "Comp Rider Attack", "20" } }, [] (const Settings& s) { return s.stabilityAttackMs; }, 60.0f },
        { vocal, { { "Air Saturation", "" }, { "boost2", "1292" } }, [] (const Settings& s) { return s.airFrequencyHz; }, 1292.0f },
        { backingVocalBus, { { "Comp Ratio", "" }, { " Comp Ratio", "4.2:1" } }, ratio, 4.2f },
        { backingVocalBus, { { "Comp Ratio", "3:1" }, { " Comp Ratio", "4.2:1" } }, ratio, 3.0f },
        { backingVocalBus, { { "Comp Knee", "soft" } }, knee, 6.0f },
        { backingVocalBus, { { "Comp Attack", "4" }, { " Comp Attack", "5.9" } }, [] (const Settings& s) { return s.attackMs; }, 5.9f },
        { backingVocalBus, { { "Low Cut", "305" }, { "lowcut", "50" } }, [] (const Settings& s) { return s.lowCutHz; }, 305.0f },
        { backingVocalBus, { { "DeEsser", "5473" } }, [] (const Settings& s) { return s.deEsserFrequencyHz; }, 5473.0f },
        { backingVocalBus, { { "Air", "150" } }, [] (const Settings& s) { return s.airFrequencyHz; }, 1292.0f },
        { backingVocalBus, {}, [] (const Settings& s) { return s.airFrequencyHz; }, 2000.0f },
        { kick, { { "Sub Resonance", "" } }, [] (const Settings& s) { return s.subFrequencyHz; }, 1000.0f },
        { kick, { { "Sub Resonance", "10" } }, [] (const Settings& s) { return s.subFrequencyHz; }, 20.0f },
        { kick, { { "sustain", "5" } }, [] (const Settings& s) { return s.gateSustainMs; }, 10.0f },
        { snare, { { "Snap Saturation", "150" } }, [] (const Settings& s) { return s.snapFrequencyHz; }, 200.0f },
        { snare, { { "SynthLayer decay", "22.7" } }, [] (const Settings& s) { return s.layerDecayMs; }, 181.6f },
        { snare, { { "Overhead duck", "" }, { "boost1", "116" } }, [] (const Settings& s) { return s.duckSourceFrequencyHz; }, 116.0f },
        { snare, { { "Overhead duck", "10" } }, [] (const Settings& s) { return s.duckSourceFrequencyHz; }, 20.0f },
        { melodyBus, { { "Melody Bus Duck Attack", "0" } }, [] (const Settings& s) { return s.melodyDuckAttackMs; }, 1.0f },
        { melodyBus, { { "Melody Bus Duck Release", "2" } }, [] (const Settings& s) { return s.melodyDuckReleaseMs; }, 5.0f },
        { bass, { { "ratio2", "1.6:1" } }, [] (const Settings& s) { return s.ratio2; }, 1.6f },
    };

    for (const auto& c : cases)
    {
        ChannelStripProcessor strip (rig.descriptors[(size_t) c.strip], rig.processor.parameters);
        strip.applyReportValues (c.rows);
        const auto firstRow = c.rows.empty() ? juce::String ("(none)") : c.rows.begin()->first;
        EXPECT_NEAR (c.field (strip.reportSettings()), c.expected, 1.0e-4f)
            << rig.descriptors[(size_t) c.strip].key << " " << firstRow;
    }
}

TEST (ChannelStripReport, EmptyRowsKeepEarlierValuesAndNonFiniteTargetsAreIgnored)
{
    Rig rig;
    ChannelStripProcessor strip (rig.descriptors[vocal], rig.processor.parameters);
    strip.applyReportValues (defaultSection (vocal));

    ReportValues empty = defaultSection (vocal);
    for (auto& entry : empty)
        entry.second = {};
    empty["gain reduction"] = "inf";
    strip.applyReportValues (empty);

    const auto& s = strip.reportSettings();
    EXPECT_EQ (s.lowCutHz, 116.0f);
    EXPECT_EQ (s.cutFrequencyHz[3], 2090.0f);
    EXPECT_EQ (s.cutQ[0], 5.0f);
    EXPECT_NEAR (s.ratio, 2.6f, 1.0e-6f);
    EXPECT_EQ (s.kneeDb, 6.0f);
    EXPECT_EQ (s.delayMs, 187.5f);
    EXPECT_NEAR (s.feedback, 0.46f, 1.0e-6f);
    EXPECT_EQ (s.deEsserFrequencyHz, 5473.0f);
    EXPECT_EQ (strip.targetGainReductionDb.load(), -0.6f);
}

// Values the calculator cannot write are held inside the range where every filter is
// stable: a Q of 0, a negative Q and frequencies beyond Nyquist give finite output.
TEST (ChannelStripReport, ValuesBeyondTheFiltersRangeKeepTheOutputFinite)
{
    Rig rig;
    rig.setEverythingOn();
    for (const int index : { vocal, snare, bass, overhead })
    {
        auto values = defaultSection (index);
        for (auto& entry : values)
        {
            if (entry.first.endsWith (" Q"))
                entry.second = entry.first.startsWith ("cut") ? "0" : "-2";
            else if (entry.second.isNotEmpty())
                entry.second = "90000";
        }
        values["gain reduction"] = "-1e30";

        auto strip = rig.makeStrip (index, 44100.0, 256);
        strip->applyReportValues (values);
        auto buffer = signals::makeBuffer (2, 8192);
        signals::drumHits (buffer, 44100.0, 2000);
        run (*strip, buffer, 256);
        EXPECT_EQ (signals::countNonFinite (buffer), 0) << rig.descriptors[(size_t) index].key;
    }
}

// Where the strip's own room is first heard after an impulse: the difference between the
// strip with its room level at 1 and at 0.
int firstRoomSample (Rig& rig, int index, const ReportValues& report)
{
    auto impulse = signals::makeBuffer (2, 8192);
    signals::impulse (impulse, 0, 1.0f);
    juce::AudioBuffer<float> withRoom (impulse);

    const auto level = rig.descriptors[(size_t) index].key + "_roomLevel";
    for (const float roomLevel : { 1.0f, 0.0f })
    {
        rig.set (level, roomLevel);
        auto strip = rig.makeStrip (index);
        strip->applyRoomValues (report);
        run (*strip, roomLevel > 0.0f ? withRoom : impulse, 512);
    }

    withRoom.addFrom (0, 0, impulse, 0, 0, impulse.getNumSamples(), -1.0f);
    return signals::firstNonZero (withRoom, 0);
}

TEST (ChannelStripReport, OwnRoomTakesItsBlockOnlyOnChannelsWithOne)
{
    Rig rig;
    auto report = defaultReport();
    report["Enek predelay"] = "12.5";
    report["Backing Voc Predelay"] = "12.5";
    auto noPredelay = report;
    noPredelay["Enek predelay"] = "0";
    noPredelay["Backing Voc Predelay"] = "0";

    // 12.5 ms at 44.1 kHz is 551 samples; a predelay of 0 is one sample.
    const int vocalStart = firstRoomSample (rig, vocal, noPredelay);
    ASSERT_GT (vocalStart, 0);
    EXPECT_EQ (firstRoomSample (rig, vocal, report) - vocalStart, 550);

    // The backing-vocals bus's own room takes no report values.
    EXPECT_EQ (firstRoomSample (rig, backingVocalBus, report), firstRoomSample (rig, backingVocalBus, noPredelay));
}

//==============================================================================
namespace
{
// Steady gain (dB) at a frequency of a strip built with the given parameters and report
// (no report at all when it is empty).
double stripGainDb (int index, std::initializer_list<std::pair<const char*, float>> parameterValues,
                    const ReportValues& report, double frequencyHz, float amplitude = 0.25f)
{
    Rig rig;
    // Raw values, so that values between the knob's steps (0.04, 0.05) reach the strip too.
    for (const auto& [id, value] : parameterValues)
        rig.processor.parameters.getRawParameterValue (id)->store (value);
    auto strip = rig.makeStrip (index);
    if (! report.empty())
        strip->applyReportValues (report);
    return steadyGainDb (*strip, frequencyHz, 44100.0, amplitude);
}

// The comp rider's gain once settled on a tone at half the sample rate of the given level
// (a square at fs / 2: |x| is the level on every sample, and the low cut passes it whole).
double settledRiderGainDb (float thresholdDb, const char* targetReduction, float levelDb)
{
    Rig rig;
    rig.set ("vocal_threshold", thresholdDb);
    rig.set ("vocal_levelFollowOn", 1.0f);
    auto strip = rig.makeStrip (vocal);
    strip->applyReportValues ({ { "gain reduction", targetReduction } });
    auto buffer = signals::makeBuffer (2, 2 * 44100);
    signals::square (buffer, 22050.0, 44100.0, (float) std::pow (10.0, levelDb / 20.0));
    run (*strip, buffer, 512);
    return strip->compRider.gainDb.load();
}

// The bass compressor's meter on a tone at half the sample rate with the threshold at
// thresholdDb; the pre-compressor and the compressor keep their default 2:1 hard knee.
double bassCompressorReductionDb (float thresholdDb, float inputDb)
{
    Rig rig;
    rig.set ("bass_threshold", thresholdDb);
    auto strip = rig.makeStrip (bass);
    auto buffer = signals::makeBuffer (2, 44100);
    signals::square (buffer, 22050.0, 44100.0, (float) std::pow (10.0, inputDb / 20.0));
    run (*strip, buffer, 512);
    return strip->compressorGainReductionDb.load();
}

// The de-esser meter of the vocal or the backing-vocals bus on a tone at half the sample
// rate (+-0.5): it passes the low cut and lands whole in the de-esser's high band.
double deEsserReductionDb (int index, float amount)
{
    Rig rig;
    const auto& key = rig.descriptors[(size_t) index].key;
    rig.set (key + "_deesserAmount", amount);
    auto strip = rig.makeStrip (index);
    strip->applyReportValues ({ { index == backingVocalBus ? "DeEsser" : "Vocal Deesser", "7000" } });
    auto buffer = signals::makeBuffer (2, 22050);
    signals::square (buffer, 22050.0, 44100.0, 0.5f);
    run (*strip, buffer, 512);
    return strip->deEsser.gainReductionDb.load();
}

// What the echo adds to an impulse of 0.5 at sample 0: the strip's output with its delay
// level at 1 minus its output with the level at 0.
juce::AudioBuffer<float> echoOfImpulse (int index, const ReportValues& report)
{
    juce::AudioBuffer<float> outputs[2];
    for (const float level : { 0.0f, 1.0f })
    {
        Rig rig;
        rig.set (rig.descriptors[(size_t) index].key + "_delayLevel", level);
        auto strip = rig.makeStrip (index);
        strip->applyReportValues (report);
        auto buffer = signals::makeBuffer (2, 16384);
        signals::impulse (buffer, 0, 0.5f);
        run (*strip, buffer, 512);
        outputs[level > 0.0f ? 1 : 0] = buffer;
    }
    outputs[1].addFrom (0, 0, outputs[0], 0, 0, 16384, -1.0f);
    outputs[1].addFrom (1, 0, outputs[0], 1, 0, 16384, -1.0f);
    return outputs[1];
}

double echoSample (const juce::AudioBuffer<float>& echo, int channel, float threshold = 1.0e-6f)
{
    return signals::firstNonZero (echo, channel, threshold);
}

double peakBetween (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    return signals::peak (buffer, channel, start, end - start);
}
} // namespace

// Behaviours of the strips, each measured on the audio that comes out.
TEST (ChannelStripBehaviour, MeasuredAgainstTheirNumbers)
{
    const ReportValues none;
    const auto bassReport = defaultSection (bass);

    const MeasuredCase cases[] = {
        // The bass pocket: a dip of p dB at 80 Hz with Q 2.5 (0.2 dB an octave away at 3 dB).
        { "pocket 3 dB at 80 Hz", [&] { return stripGainDb (bass, { { "bass_pocket", 3.0f } }, bassReport, 80.0)
                                             - stripGainDb (bass, {}, bassReport, 80.0); }, -3.0, 0.02 },
        { "pocket 3 dB at 160 Hz", [&] { return stripGainDb (bass, { { "bass_pocket", 3.0f } }, bassReport, 160.0)
                                              - stripGainDb (bass, {}, bassReport, 160.0); }, -0.20, 0.02 },
        { "pocket 3 dB at 64 Hz", [&] { return stripGainDb (bass, { { "bass_pocket", 3.0f } }, bassReport, 64.0)
                                             - stripGainDb (bass, {}, bassReport, 64.0); }, -1.33, 0.03 },
        { "pocket 1.5 dB at 80 Hz", [&] { return stripGainDb (bass, { { "bass_pocket", 1.5f } }, bassReport, 80.0)
                                               - stripGainDb (bass, {}, bassReport, 80.0); }, -1.5, 0.02 },

        // The kick's sub peak (+v dB at 72 Hz before any report) runs from 0.05 up.
        { "sub amount 0.04", [&] { return stripGainDb (kick, { { "kick_subAmount", 0.04f } }, none, 72.0)
                                        - stripGainDb (kick, {}, none, 72.0); }, 0.0, 1.0e-6 },
        { "sub amount 0.05", [&] { return stripGainDb (kick, { { "kick_subAmount", 0.05f } }, none, 72.0)
                                        - stripGainDb (kick, {}, none, 72.0); }, 0.05, 0.005 },
        { "sub amount 6", [&] { return stripGainDb (kick, { { "kick_subAmount", 6.0f } }, none, 72.0)
                                     - stripGainDb (kick, {}, none, 72.0); }, 6.0, 0.02 },

        // The rider steers toward |report reduction| + threshold: -17.4 dB at -18 dB and -0.6 dB.
        { "rider at -25 dB, target -17.4", [] { return settledRiderGainDb (-18.0f, "-0.6", -25.0f); }, 7.6, 0.05 },
        { "rider at -25 dB, target -18", [] { return settledRiderGainDb (-18.0f, "0", -25.0f); }, 7.0, 0.05 },
        { "rider at -10 dB, target -17.4", [] { return settledRiderGainDb (-18.0f, "-0.6", -10.0f); }, -7.4, 0.05 },
        { "rider at -40 dB, held at +12", [] { return settledRiderGainDb (-18.0f, "-0.6", -40.0f); }, 12.0, 0.01 },

        // Switched off, the rider shows 0 dB from the very next block.
        { "rider switched off", []
          {
              Rig rig;
              rig.set ("vocal_levelFollowOn", 1.0f);
              auto strip = rig.makeStrip (vocal);
              auto buffer = signals::makeBuffer (2, 22050);
              signals::sine (buffer, 1000.0, 44100.0, 0.05f);
              run (*strip, buffer, 512);
              if (std::abs (strip->compRider.gainDb.load()) < 1.0f)
                  return 99.0; // it never moved, so switching off would show nothing
              rig.set ("vocal_levelFollowOn", 0.0f);
              auto block = signals::makeBuffer (2, 512);
              signals::sine (block, 1000.0, 44100.0, 0.05f);
              strip->process (block);
              return (double) strip->compRider.gainDb.load();
          }, 0.0, 0.0 },

        // Switched off, the stability stage's gain is gone in the very next block: it then
        // matches, sample for sample, a strip whose stability was never on.
        { "stability switched off", []
          {
              Rig withStability, without;
              withStability.set ("vocal_stabilityOn", 1.0f);
              auto a = withStability.makeStrip (vocal);
              auto b = without.makeStrip (vocal);
              auto input = signals::makeBuffer (2, 44100);
              signals::square (input, 1000.0, 44100.0, 0.05f);
              juce::AudioBuffer<float> outA (input), outB (input);
              run (*a, outA, 512);
              run (*b, outB, 512);
              // On, it lifts the -26 dB square by its full 3 dB toward the 0 dB target.
              if (std::abs (signals::toDb (signals::peak (outA, 0, 40000) / signals::peak (outB, 0, 40000)) - 3.0) > 0.05)
                  return 99.0;
              withStability.set ("vocal_stabilityOn", 0.0f);
              auto nextA = signals::makeBuffer (2, 512), nextB = signals::makeBuffer (2, 512);
              signals::square (nextA, 1000.0, 44100.0, 0.05f);
              signals::square (nextB, 1000.0, 44100.0, 0.05f);
              a->process (nextA);
              b->process (nextB);
              return signals::largestDifference (nextA, nextB);
          }, 0.0, 1.0e-7 },

        // The pre-compressor works at threshold + 5 dB, before the compressor (both 2:1): at
        // -20 dB a -10 dB tone loses 2.5 dB there, so the compressor sees -12.5 dB and takes
        // 3.75 dB (2.5 dB had the pre-compressor worked at the threshold itself).
        { "pre-compressor, threshold -20", [] { return bassCompressorReductionDb (-20.0f, -10.0f); }, 3.75, 0.02 },
        { "pre-compressor, threshold -12", [] { return bassCompressorReductionDb (-12.0f, -10.0f); }, 1.0, 0.02 },
        { "pre-compressor, threshold -30", [] { return bassCompressorReductionDb (-30.0f, -10.0f); }, 6.25, 0.02 },

        // The backing-vocals bus's de-esser works at 1.6 times its knob, at most 1; the vocal's at the knob.
        { "de-esser bvb 0.5 = vocal 0.8", [] { return deEsserReductionDb (backingVocalBus, 0.5f) - deEsserReductionDb (vocal, 0.8f); }, 0.0, 0.02 },
        { "de-esser bvb 0.5 - vocal 0.5", [] { return deEsserReductionDb (backingVocalBus, 0.5f) - deEsserReductionDb (vocal, 0.5f); }, 0.9 * 24.0 * 0.3, 0.03 },
        { "de-esser bvb 0.7 = vocal 1", [] { return deEsserReductionDb (backingVocalBus, 0.7f) - deEsserReductionDb (vocal, 1.0f); }, 0.0, 0.02 },
        { "de-esser vocal 1 on a -6 dB band", [] { return deEsserReductionDb (vocal, 1.0f); }, 0.9 * (30.0 - 6.02), 0.05 },

        // The report's echo time and feedback reach the echo: 100 ms is 4410 samples, and each
        // repeat is the feedback (50 %) times the one before.
        { "echo first repeat (sample)", [] { return echoSample (echoOfImpulse (vocal, { { "Delay", "100" }, { "Feedback", "50" } }), 0); }, 4410.0, 0.0 },
        { "echo second / first repeat", []
          {
              const auto e = echoOfImpulse (vocal, { { "Delay", "100" }, { "Feedback", "50" } });
              return peakBetween (e, 0, 8820, 13230) / peakBetween (e, 0, 4410, 8820);
          }, 0.5, 1.0e-3 },
        // The ping-pong echo: 50 ms (2205 samples) on the left, the next repeat on the right at 40 %.
        { "ping-pong left first (sample)", [] { return echoSample (echoOfImpulse (melodyBus, { { "Delay", "50" }, { "Feedback", "40" } }), 0); }, 2205.0, 0.0 },
        { "ping-pong right first (sample)", [] { return echoSample (echoOfImpulse (melodyBus, { { "Delay", "50" }, { "Feedback", "40" } }), 1); }, 4410.0, 0.0 },
        { "ping-pong right / left", []
          {
              const auto e = echoOfImpulse (melodyBus, { { "Delay", "50" }, { "Feedback", "40" } });
              return peakBetween (e, 1, 4410, 6615) / peakBetween (e, 0, 2205, 4410);
          }, 0.4, 1.0e-3 },

        // A report applied before preparation is in force exactly as one applied after it,
        // also when the strip is prepared again for another rate (gate hold, de-esser split).
        { "report before or after prepare", []
          {
              Rig rig;
              rig.set ("vocal_deesserAmount", 0.8f);
              rig.set ("vocal_threshold", -30.0f);
              double largest = 0.0;
              for (const int index : { vocal, kick, snare, melodyBus })
              {
                  ChannelStripProcessor before (rig.descriptors[(size_t) index], rig.processor.parameters);
                  before.applyReportValues (defaultSection (index));
                  before.prepare ({ 44100.0, 512, 2 });
                  auto after = rig.makeStrip (index);
                  after->applyReportValues (defaultSection (index));
                  auto again = rig.makeStrip (index, 48000.0);
                  again->applyReportValues (defaultSection (index));
                  auto warmUp = signals::makeBuffer (2, 2048);
                  signals::drumHits (warmUp, 48000.0, 1000);
                  run (*again, warmUp, 512);
                  again->prepare ({ 44100.0, 512, 2 });

                  auto a = signals::makeBuffer (2, 22050);
                  signals::drumHits (a, 44100.0, 5000);
                  juce::AudioBuffer<float> b (a), c (a);
                  run (before, a, 512);
                  run (*after, b, 512);
                  run (*again, c, 512);
                  largest = std::max ({ largest, signals::largestDifference (a, b), signals::largestDifference (b, c) });
              }
              return largest;
          }, 0.0, 0.0 },

        // A second prepare keeps the overhead's duck depth: with the snare now silent, the first
        // block of 2048 samples after it still dips 1 kHz by the depth released for one block
        // (6 dB and a held envelope of 1, each released by exp (-2048 / 4410): 5.17 dB).
        { "duck depth kept by prepare", []
          {
              Rig ducked, plain;
              ducked.set ("overhead_duckAmount", 6.0f);
              const ReportValues flat { { "lowcut", "20" }, { "highcut", "20000" } };
              double levels[2] {};
              for (auto* rig : { &ducked, &plain })
              {
                  SharedChannelLevels::snareDuckFrequencyHz.store (1000.0f);
                  SharedChannelLevels::snareEnvelope.store (1.0f);
                  auto strip = rig->makeStrip (overhead);
                  strip->applyReportValues (flat);
                  auto settle = signals::makeBuffer (2, 44100);
                  signals::sine (settle, 1000.0, 44100.0, 0.1f);
                  run (*strip, settle, 512);

                  strip->prepare ({ 44100.0, 2048, 2 });
                  SharedChannelLevels::snareEnvelope.store (0.0f);
                  auto block = signals::makeBuffer (2, 2048);
                  signals::sine (block, 1000.0, 44100.0, 0.1f);
                  strip->process (block);
                  levels[rig == &ducked ? 0 : 1] = signals::levelAtFrequencyDb (block, 0, 1000.0, 44100.0, 1024, 1024);
              }
              return levels[0] - levels[1];
          }, -5.17, 0.05 },

        // ... and the output envelope: after it, 64 silent samples only release it (by 0.98202).
        { "output envelope kept by prepare", []
          {
              Rig rig;
              auto strip = rig.makeStrip (vocal);
              auto loud = signals::makeBuffer (2, 8192);
              signals::sine (loud, 500.0, 44100.0, 0.5f);
              run (*strip, loud, 512);
              const double before = SharedChannelLevels::vocalEnvelope.load();
              strip->prepare ({ 44100.0, 512, 2 });
              auto silence = signals::makeBuffer (2, 64);
              strip->process (silence);
              return before > 0.1 ? SharedChannelLevels::vocalEnvelope.load() / before : 99.0;
          }, 0.982023, 1.0e-4 },

        // A block of no samples changes nothing, on every strip with every stage on: the
        // output around it is that of a strip that never saw it.
        { "0-sample block, every strip", []
          {
              Rig rig;
              rig.setEverythingOn();
              rig.set ("snare_layerLevel", 0.0f); // the layer's noise differs between strips
              double largest = 0.0;
              for (int i = 0; i < numStrips; ++i)
              {
                  auto a = rig.makeStrip (i);
                  auto b = rig.makeStrip (i);
                  for (auto* s : { a.get(), b.get() })
                  {
                      s->applyReportValues (defaultSection (i));
                      s->applyRoomValues (defaultReport());
                  }
                  auto outA = signals::makeBuffer (2, 8192);
                  signals::drumHits (outA, 44100.0, 3000, (uint32_t) i + 1);
                  juce::AudioBuffer<float> outB (outA);
                  int part = 0;
                  for (auto* strip : { a.get(), b.get() })
                  {
                      auto& out = strip == a.get() ? outA : outB;
                      part = 0;
                      signals::processInBlocks (out, 512, [&] (juce::AudioBuffer<float>& block)
                      {
                          SharedChannelLevels::snareEnvelope.store (0.7f);
                          SharedChannelLevels::vocalEnvelope.store (0.5f);
                          SharedChannelLevels::snareDuckFrequencyHz.store (300.0f);
                          if (strip == a.get() && part++ % 3 == 1)
                          {
                              juce::AudioBuffer<float> empty (block.getArrayOfWritePointers(), 2, 0);
                              strip->process (empty);
                          }
                          strip->process (block);
                      });
                  }
                  largest = std::max (largest, signals::largestDifference (outA, outB));
              }
              return largest;
          }, 0.0, 0.0 },
    };

    expectMeasured (cases);
}

// Phase inversion also reaches listen mode: the snare listening to its cut band with the
// phase switch on gives exactly the negative of the same with it off.
TEST (ChannelStripBehaviour, PhaseInversionIsHeardInListenMode)
{
    for (const int band : { -1, 0 })
    {
        juce::AudioBuffer<float> outputs[2];
        for (const float phase : { 0.0f, 1.0f })
        {
            Rig rig;
            rig.set ("snare_phaseInvert", phase);
            auto strip = rig.makeStrip (snare);
            strip->applyReportValues (defaultSection (snare));
            strip->listenBand = band;
            auto buffer = signals::makeBuffer (2, 8192);
            signals::drumHits (buffer, 44100.0, 2000);
            run (*strip, buffer, 512);
            outputs[phase > 0.5f ? 1 : 0] = buffer;
        }
        ASSERT_GT (signals::peak (outputs[0], 0), 0.01) << band;
        outputs[1].addFrom (0, 0, outputs[0], 0, 0, 8192);
        outputs[1].addFrom (1, 0, outputs[0], 1, 0, 8192);
        EXPECT_EQ (signals::peak (outputs[1], 0), 0.0) << "listen band " << band;
        EXPECT_EQ (signals::peak (outputs[1], 1), 0.0) << "listen band " << band;
    }
}
