#include "dsp/MasterBusProcessor.h"

#include "core/MixReport.h"
#include "core/PluginProcessor.h"
#include "dsp/PeakLimiter.h"

#include "support/AllocationGuard.h"
#include "support/MeasuredCases.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 512;
const float ceilingGain = PeakLimiter::ceiling();

using Coefficients = std::array<float, 6>;
using Complex = std::complex<double>;

ReportValues defaultMasterSection()
{
    const auto report = juce::String::fromUTF8 (buildMixReport (SongInfo {}).c_str());
    return sectionValues (parseKeyValueLines (report), buildResultSections()[21]);
}

// The real processor gives the real parameters; its master is driven directly.
struct MasterFixture
{
    explicit MasterFixture (double rate = fs, int channels = 2)
    {
        master.applyReportValues (defaultMasterSection());
        master.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        signals::processInBlocks (buffer, blockSize, [this] (auto& block) { master.process (block); });
    }

    QuillonPluginAudioProcessor processor;
    MasterBusProcessor& master = *processor.masterBus;
};

Complex responseAt (const Coefficients& c, double frequencyHz, double rate)
{
    const Complex z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequencyHz / rate);
    return (double (c[0]) + double (c[1]) * z + double (c[2]) * z * z) / (double (c[3]) + double (c[4]) * z + double (c[5]) * z * z);
}

// The default chain, built from the same report values with the filters' own formulas:
// low cut, the four LR4 bands (summed, or one alone), the three dips; flat equaliser.
struct ExpectedChain
{
    explicit ExpectedChain (double sampleRate) : rate (sampleRate)
    {
        const auto values = defaultMasterSection();
        lowCutHz = floatValueOr (values, "lowcut", 0.0f);
        for (int i = 0; i < 3; ++i)
        {
            crossoverHz[(size_t) i] = floatValueOr (values, "crossover" + juce::String (i + 1), 0.0f);
            cutHz[(size_t) i] = floatValueOr (values, "mcut" + juce::String (i + 1), 0.0f);
        }
    }

    Complex lr4 (bool lowPass, float frequencyHz, double f) const
    {
        using AC = juce::dsp::IIR::ArrayCoefficients<float>;
        const auto c = lowPass ? AC::makeLowPass (rate, frequencyHz, 0.70710677f) : AC::makeHighPass (rate, frequencyHz, 0.70710677f);
        const auto h = responseAt (c, f, rate);
        return h * h;
    }

    Complex band (int k, double f) const
    {
        const auto [x1, x2, x3] = crossoverHz;
        switch (k)
        {
            case 0: return lr4 (true, x1, f);
            case 1: return lr4 (false, x1, f) * lr4 (true, x2, f);
            case 2: return lr4 (false, x1, f) * lr4 (false, x2, f) * lr4 (true, x3, f);
            default: return lr4 (false, x1, f) * lr4 (false, x2, f) * lr4 (false, x3, f);
        }
    }

    double gainDb (double f, int solo = -1) const
    {
        Complex sum = 0.0;
        for (int k = 0; k < 4; ++k)
            if (solo < 0 || solo == k)
                sum += band (k, f);

        auto h = sum * responseAt (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, lowCutHz, 0.70710677f), f, rate);
        for (const float cut : cutHz)
            h *= responseAt (MasterBusProcessor::makeCutFilter (rate, cut), f, rate);
        return 20.0 * std::log10 (std::abs (h));
    }

    double rate;
    float lowCutHz = 0.0f;
    std::array<float, 3> crossoverHz {};
    std::array<float, 3> cutHz {};
};

// Steady-state gain of the master at one frequency, measured on the last half second.
double measuredGainDb (MasterFixture& fixture, double frequencyHz, float amplitude = 0.25f)
{
    auto buffer = signals::makeBuffer (2, (int) fs);
    signals::sine (buffer, frequencyHz, fs, amplitude);
    fixture.run (buffer);
    const int half = buffer.getNumSamples() / 2;
    return signals::levelAtFrequencyDb (buffer, 0, frequencyHz, fs, half, half) - signals::toDb (amplitude);
}
} // namespace

TEST (MasterBusProcessor, SilenceGivesExactZerosAndTheLoudnessFloor)
{
    MasterFixture fixture;
    auto buffer = signals::makeBuffer (2, 44100);
    buffer.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.0f, buffer.getNumSamples());
    fixture.run (buffer);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_EQ (buffer.getSample (c, n), 0.0f) << c << " " << n;

    EXPECT_EQ (fixture.master.shortTermLoudness.load(), -70.0f);
    for (auto& reduction : fixture.master.bandGainReductionDb)
        EXPECT_EQ (reduction.load(), 0.0f);
}

// The bands sum without all-pass compensation, so the crossovers show their dip; the
// measurement follows the filters' own formulas either way.
TEST (MasterBusProcessor, DefaultChainMatchesItsFilters)
{
    const ExpectedChain expected (fs);
    for (const double f : { 30.0, 100.0, 500.0, 1000.0, 2128.4, 3443.8, 5000.0, 12000.0 })
    {
        MasterFixture fixture;
        EXPECT_NEAR (measuredGainDb (fixture, f), expected.gainDb (f), 0.05) << f << " Hz";
    }
    // The expectation itself shows the dips and the crossover sum's shallow dip.
    EXPECT_LT (expected.gainDb (expected.cutHz[0]), -1.5);
    EXPECT_LT (expected.gainDb (1000.0), -0.2);
}

TEST (MasterBusProcessor, SoloPlaysOneBandAndANamelessBandIsSilent)
{
    const ExpectedChain expected (fs);
    const auto& x = expected.crossoverHz;
    const double centres[] = { x[0] * 0.5, std::sqrt (x[0] * x[1]), std::sqrt (x[1] * x[2]), x[2] * 2.0 };

    for (int solo = 0; solo < 4; ++solo)
        for (const double f : centres)
        {
            MasterFixture fixture;
            fixture.master.soloBand.store (solo);
            const double want = expected.gainDb (f, solo);
            // Far outside its band a solo is deep below the signal; compare where it is audible.
            if (want > -40.0)
                EXPECT_NEAR (measuredGainDb (fixture, f), want, 0.1) << "solo " << solo << " at " << f;
            else
                EXPECT_LT (measuredGainDb (fixture, f), -35.0) << "solo " << solo << " at " << f;
        }

    MasterFixture fixture;
    fixture.master.soloBand.store (4);
    auto buffer = signals::makeBuffer (2, 8192);
    signals::noise (buffer, 0.5f);
    fixture.run (buffer);
    EXPECT_EQ (signals::peak (buffer, 0), 0.0);
    EXPECT_EQ (signals::peak (buffer, 1), 0.0);
}

TEST (MasterBusProcessor, BandCompressorRunsOnlyBelowMinusOneDb)
{
    const struct
    {
        float thresholdDb;
        bool reduces;
    } cases[] = { { 0.0f, false }, { -1.0f, false }, { -1.1f, true }, { -20.0f, true } };

    const ExpectedChain expected (fs);
    const double bandTwo = std::sqrt (expected.crossoverHz[0] * expected.crossoverHz[1]);

    for (const auto& c : cases)
    {
        MasterFixture fixture;
        fixture.setParameter ("master_band2_threshold", c.thresholdDb);
        auto buffer = signals::makeBuffer (2, 22050);
        signals::sine (buffer, bandTwo, fs, 1.0f);
        fixture.run (buffer);

        const float reduction = fixture.master.bandGainReductionDb[1].load();
        if (c.reduces)
            EXPECT_GT (reduction, 0.0f) << c.thresholdDb;
        else
            EXPECT_EQ (reduction, 0.0f) << c.thresholdDb;
        EXPECT_EQ (fixture.master.bandGainReductionDb[0].load(), 0.0f);
    }
}

TEST (MasterBusProcessor, FullOutputGainNeverPassesTheLimiterCeiling)
{
    MasterFixture fixture;
    fixture.setParameter ("master_outputGain", 24.0f);
    for (int k = 1; k <= 4; ++k)
        fixture.setParameter ("master_band" + juce::String (k) + "_level", 3.0f);

    auto buffer = signals::makeBuffer (2, 44100);
    signals::sine (buffer, 1000.0, fs, 1.0f);
    fixture.run (buffer);

    EXPECT_LE (signals::peak (buffer, 0), ceilingGain * (1.0 + 1.0e-6));
    EXPECT_GT (signals::peak (buffer, 0), ceilingGain * 0.99);
    EXPECT_EQ (signals::countNonFinite (buffer), 0);
}

// The meter's reading is rebuilt from the output with the pre-filter and averaging
// formulas (double precision here).
TEST (MasterBusProcessor, LoudnessOfASineFollowsTheMeterFormulas)
{
    MasterFixture fixture;
    auto buffer = signals::makeBuffer (2, 3 * (int) fs);
    signals::sine (buffer, 1000.0, fs, 0.5f);
    fixture.run (buffer);

    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double run (double x)
        {
            const double y = x * b0 + z1;
            z1 = x * b1 - y * a1 + z2;
            z2 = x * b2 - y * a2;
            return y;
        }
    };
    const double A = std::pow (10.0, 0.1);
    const double w0 = 10568.129 / fs, c = std::cos (w0), v = std::sqrt (2.0) * std::sin (w0) * std::sqrt (A);
    const double a0 = (A + 1) - (A - 1) * c + v;
    const Section shelf { A * ((A + 1) + (A - 1) * c + v) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
                          A * ((A + 1) + (A - 1) * c - v) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
                          ((A + 1) - (A - 1) * c - v) / a0 };
    const double w1 = 239.57787 / fs, c1 = std::cos (w1), alpha = std::sin (w1) / std::sqrt (2.0), n = 1 / (1 + alpha);
    const Section highPass { (1 + c1) / 2 * n, -(1 + c1) * n, (1 + c1) / 2 * n, -2 * c1 * n, (1 - alpha) * n };

    std::array<Section, 2> shelves { shelf, shelf }, highPasses { highPass, highPass };
    const double keep = std::exp (-1.0 / (3.0 * fs));
    double meanSquare = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        double sum = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const double y = highPasses[ch].run (shelves[ch].run (buffer.getSample ((int) ch, i)));
            sum += y * y;
        }
        meanSquare = sum * (1.0 - keep) + keep * meanSquare;
    }

    const double want = 10.0 * std::log10 (meanSquare) - 0.691;
    EXPECT_NEAR (fixture.master.shortTermLoudness.load(), want, 0.05);
    EXPECT_GT (want, -20.0);
}

TEST (MasterBusProcessor, OneChannelReadsThreeDecibelsAboveOneSideOfTwo)
{
    auto measure = [] (int channels) {
        MasterFixture fixture (fs, channels);
        auto buffer = signals::makeBuffer (channels, 2 * (int) fs);
        signals::sine (buffer, 1000.0, fs, 0.3f);
        if (channels == 2)
            buffer.clear (1, 0, buffer.getNumSamples());
        fixture.run (buffer);
        return fixture.master.shortTermLoudness.load();
    };
    EXPECT_NEAR (measure (1) - measure (2), 10.0 * std::log10 (2.0), 0.01);
}

TEST (MasterBusProcessor, SpectrumShowsABinCentredSine)
{
    constexpr int bin = 93; // 93 x 44100 / 4096 = 1001.3 Hz
    const double f = bin * fs / SpectrumAnalyser::frameSize;

    MasterFixture fixture;
    auto buffer = signals::makeBuffer (2, 4 * (int) fs);
    signals::sine (buffer, f, fs, 0.5f);

    std::vector<float> spectrum (SpectrumAnalyser::numBins, 0.0f);
    signals::processInBlocks (buffer, blockSize, [&] (auto& block) {
        fixture.master.process (block);
        fixture.master.analyser.takeSpectrum (spectrum.data());
    });

    // A Hann-windowed sine of amplitude a reads a / 2 in its bin, half that one bin away.
    const double amplitude = signals::peak (buffer, 0, buffer.getNumSamples() - 4096);
    const auto loudest = std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_EQ (loudest, bin);
    EXPECT_NEAR (spectrum[(size_t) bin], signals::toDb (amplitude / 2.0), 0.1);
    EXPECT_NEAR (spectrum[(size_t) bin + 1], signals::toDb (amplitude / 4.0), 0.1);
    EXPECT_NEAR (fixture.master.getSampleRate(), fs, 0.0);
}

// Points a stored state may hold: gains whose factor is 0, infinite or NaN, and frequencies
// above half the sample rate or not a number. Both before and after preparation.
TEST (MasterBusProcessor, ExtremeEqualiserPointsStayFiniteAndBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        std::array<float, 3> frequencyHz, gainDb;
    } cases[] = {
        { { 30000.0f, 2000.0f, 30000.0f }, { -120.0f, -120.0f, 12.0f } },
        { { inf, nan, 2000.0f }, { 1000.0f, nan, -inf } },
        { { 2000.0f, 20000.0f, -5.0f }, { inf, 400.0f, 6.0f } },
    };
    for (const auto& c : cases)
        for (const bool beforePrepare : { true, false })
        {
            QuillonPluginAudioProcessor processor;
            auto& master = *processor.masterBus;
            master.applyReportValues (defaultMasterSection());
            if (! beforePrepare)
                master.prepare ({ fs, (juce::uint32) blockSize, 2 });

            master.eqFrequencyHz = c.frequencyHz;
            master.eqGainDb = c.gainDb;
            master.publishEqPoints();
            if (beforePrepare)
                master.prepare ({ fs, (juce::uint32) blockSize, 2 });

            auto buffer = signals::makeBuffer (2, 44100);
            signals::noise (buffer, 0.7f, 3);
            signals::processInBlocks (buffer, blockSize, [&] (auto& block) { master.process (block); });

            EXPECT_EQ (signals::countNonFinite (buffer), 0) << beforePrepare << " " << c.gainDb[0];
            EXPECT_LE (signals::peak (buffer, 0), ceilingGain * (1.0 + 1.0e-6));
            EXPECT_GT (signals::rms (buffer, 0), 0.001);
            EXPECT_FALSE (master.eqDirty.load());
            EXPECT_EQ (std::memcmp (master.eqGainDb.data(), c.gainDb.data(), sizeof (c.gainDb)), 0) << "the stored values stay";
        }
}

// A restored point is heard as stored from the first block after preparation, beyond the
// panel's +-3 dB too; a non-finite gain counts as 0 dB; a point at 10 Hz or below keeps the
// peak its stage had.
TEST (MasterBusProcessor, RestoredPointIsHeardAsStored)
{
    auto gainAt2k = [] (float pointGainDb, float laterFrequencyHz) {
        QuillonPluginAudioProcessor source;
        source.masterBus->eqGainDb[1] = pointGainDb;
        juce::MemoryBlock state;
        source.getStateInformation (state);

        MasterFixture fixture;
        fixture.processor.setStateInformation (state.getData(), (int) state.getSize());
        fixture.master.prepare ({ fs, (juce::uint32) blockSize, 2 });
        if (laterFrequencyHz > 0.0f)
        {
            fixture.master.eqFrequencyHz[1] = laterFrequencyHz;
            fixture.master.eqGainDb[1] = 0.0f;
            fixture.master.publishEqPoints();
        }
        return measuredGainDb (fixture, 2000.0, 0.1f);
    };

    const double flat = gainAt2k (0.0f, 0.0f);
    const struct { float storedDb, laterHz; double heardDb; } cases[] = {
        { 6.0f, 0.0f, 6.0 },
        { -12.0f, 0.0f, -12.0 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0 },
        { 6.0f, 5.0f, 6.0 },
        { 6.0f, 10.0f, 6.0 },
        { 6.0f, 10.5f, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gainAt2k (c.storedDb, c.laterHz) - flat, c.heardDb, 0.05) << c.storedDb << " dB, later " << c.laterHz << " Hz";
}

TEST (MasterBusProcessor, ReportRowsTakeTheirLimits)
{
    const struct
    {
        const char* row;
        const char* text;
        float MasterBusProcessor::ReportSettings::*field;
        int index; // -1 for a plain field
        float want;
    } cases[] = {
        { "lowcut", "5", &MasterBusProcessor::ReportSettings::lowCutHz, -1, 10.0f },
        { "lowcut", "abc", &MasterBusProcessor::ReportSettings::lowCutHz, -1, 10.0f },
        { "lim release", "0", &MasterBusProcessor::ReportSettings::limiterReleaseMs, -1, 1.0f },
        { "lim release", "", &MasterBusProcessor::ReportSettings::limiterReleaseMs, -1, 50.0f },
    };
    for (const auto& c : cases)
    {
        MasterFixture fixture;
        MasterBusProcessor master (fixture.processor.parameters);
        master.applyReportValues ({ { c.row, c.text } });
        EXPECT_EQ (master.getReportSettings().*c.field, c.want) << c.row << " = " << c.text;
    }

    MasterFixture fixture;
    MasterBusProcessor master (fixture.processor.parameters);
    master.applyReportValues ({ { "band2 ratio", "4:1" }, { "band1 knee", "SOFT" }, { "mcut1", "50" },
                                { "crossover1", "30000" }, { "band3 attack", "0" }, { "band3 release", "0" } });
    const auto& s = master.getReportSettings();
    EXPECT_EQ (s.bandRatio[1], 4.0f);
    EXPECT_EQ (s.bandKneeDb[0], 6.0f);
    EXPECT_EQ (s.cutFrequencyHz[0], 100.0f);
    EXPECT_EQ (s.crossoverHz[0], 30000.0f);
    EXPECT_EQ (s.bandAttackMs[2], 0.1f);
    EXPECT_EQ (s.bandReleaseMs[2], 1.0f);

    master.applyReportValues ({ { "band2 ratio", "0.5" }, { "band1 knee", "hard" } });
    EXPECT_EQ (s.bandRatio[1], 1.01f);
    EXPECT_EQ (s.bandKneeDb[0], 0.0f);
    master.applyReportValues ({ { "band2 ratio", "" }, { "band1 knee", "" } });
    EXPECT_EQ (s.bandRatio[1], 1.01f);
    EXPECT_EQ (s.bandKneeDb[0], 0.0f);
    EXPECT_EQ (s.crossoverHz[0], 30000.0f);
}

// A host block longer than prepared for is run in prepared-size pieces: the result is the
// same as the host sending those pieces.
TEST (MasterBusProcessor, LongBlockMatchesPreparedSizePieces)
{
    MasterFixture whole, pieces;
    whole.setParameter ("master_band1_sat", 2.0f);
    pieces.setParameter ("master_band1_sat", 2.0f);
    auto a = signals::makeBuffer (2, 8 * blockSize + 100);
    signals::noise (a, 0.8f, 5);
    juce::AudioBuffer<float> b (a);

    whole.master.process (a);
    pieces.run (b);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << c << " " << n;
}

TEST (MasterBusProcessor, ProcessingAllocatesNothing)
{
    MasterFixture fixture;
    auto& master = fixture.master;
    for (int k = 1; k <= 4; ++k)
    {
        fixture.setParameter ("master_band" + juce::String (k) + "_threshold", -30.0f);
        fixture.setParameter ("master_band" + juce::String (k) + "_sat", 1.5f);
        fixture.setParameter ("master_band" + juce::String (k) + "_level", 2.0f);
    }
    fixture.setParameter ("master_outputGain", 12.0f);

    auto buffer = signals::makeBuffer (2, 6 * (int) SpectrumAnalyser::frameSize);
    signals::noise (buffer, 0.9f, 11);
    std::vector<float> spectrum (SpectrumAnalyser::numBins);
    const auto report = defaultMasterSection();
    int block = 0;

    long allocations = 0;
    signals::processInBlocks (buffer, blockSize, [&] (auto& b) {
        // Message-thread hand-overs between blocks, outside the guard.
        master.eqGainDb[(size_t) (block % 3)] = (float) (block % 7) - 3.0f;
        master.publishEqPoints();
        master.applyReportValues (report);
        master.soloBand.store (block % 5 - 1);
        ++block;

        AllocationGuard guard;
        master.process (b);
        master.analyser.takeSpectrum (spectrum.data());
        allocations += guard.allocations() + guard.frees();
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (signals::countNonFinite (buffer), 0);
    EXPECT_EQ (signals::countSubnormal (buffer), 0);
}

// Equaliser points, report settings and solo change on another thread while blocks run;
// that thread is the only one touching the points' fields, the audio side only adopts the
// published copies. When both stop, the last settings published are the ones in force: the
// master then sounds like one given those settings directly. Meant for the ThreadSanitizer
// build too.
TEST (MasterBusProcessor, SettingsChangeWhileProcessing)
{
    const auto report = defaultMasterSection();
    auto altered = report;
    altered["crossover1"] = "60";
    altered["crossover2"] = "3000";
    auto last = report;
    last["lowcut"] = "80";
    last["crossover1"] = "250";
    last["crossover2"] = "1200";
    last["crossover3"] = "9000";
    const int lastSolo = 1;

    const auto publishFlatPoints = [] (MasterBusProcessor& m)
    {
        m.eqFrequencyHz = { 300.0f, 3000.0f, 9000.0f };
        m.eqGainDb = { 0.0f, 0.0f, 0.0f };
        m.publishEqPoints();
    };

    MasterFixture fixture;
    auto& master = fixture.master;
    std::atomic<bool> writerDone { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };
    std::atomic<bool> aboveCeiling { false };

    std::thread audio ([&] {
        auto buffer = signals::makeBuffer (2, blockSize);
        for (uint32_t seed = 1; ! writerDone.load(); ++seed)
        {
            signals::noise (buffer, 0.5f, seed);
            master.process (buffer);
            nonFinite += signals::countNonFinite (buffer);
            if (signals::peak (buffer, 0) > ceilingGain * (1.0 + 1.0e-6))
                aboveCeiling = true;
            ++blocks;
        }
    });

    while (blocks.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 3000; ++i)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            master.eqFrequencyHz[k] = 100.0f + 1000.0f * (float) ((i + (int) k) % 20);
            master.eqGainDb[k] = (float) ((i + (int) k) % 13) - 6.0f;
        }
        master.publishEqPoints();
        master.soloBand.store (i % 5 - 1);
        if (i % 8 == 0)
            master.applyReportValues ((i / 8) % 2 == 0 ? report : altered);
        std::this_thread::yield();
    }
    publishFlatPoints (master);
    master.soloBand.store (lastSolo);
    master.applyReportValues (last);
    writerDone = true;
    audio.join();

    EXPECT_GT (blocks.load(), 1);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_FALSE (aboveCeiling.load());

    // The same noise through the master and through masters set up directly, one with the
    // last settings and one with a report it saw earlier; the states converge within a second.
    const auto render = [] (MasterFixture& f)
    {
        auto out = signals::makeBuffer (2, 2 * (int) fs);
        signals::noise (out, 0.3f, 7);
        f.run (out);
        return out;
    };
    const auto difference = [] (const auto& a, const auto& b) { return signals::largestDifference (a, b, a.getNumSamples() / 2); };

    const auto afterThreads = render (fixture);
    MasterFixture expected, stale;
    for (auto* f : { &expected, &stale })
    {
        publishFlatPoints (f->master);
        f->master.soloBand.store (lastSolo);
    }
    expected.master.applyReportValues (last);
    stale.master.applyReportValues (altered);

    const auto inForce = render (expected);
    EXPECT_LT (difference (afterThreads, inForce), 1.0e-4);
    EXPECT_GT (difference (render (stale), inForce), 1.0e-2) << "the check cannot tell the settings apart";
}

namespace
{
// The master's output for a signal, with the fixture set up by the caller.
juce::AudioBuffer<float> masterOutput (MasterFixture& fixture, const std::function<void (juce::AudioBuffer<float>&)>& fill,
                                       int samples = (int) fs)
{
    auto buffer = signals::makeBuffer (2, samples);
    fill (buffer);
    fixture.run (buffer);
    return buffer;
}

// The middle of band 2 of the default report (between crossovers 1 and 2).
double bandTwoCentreHz()
{
    const auto values = defaultMasterSection();
    return std::sqrt (floatValueOr (values, "crossover1", 0.0f) * floatValueOr (values, "crossover2", 0.0f));
}

// Output for band 2's saturation knob at a raw value (values between the knob's steps too).
juce::AudioBuffer<float> withBandTwoSaturation (float value)
{
    MasterFixture fixture;
    fixture.processor.parameters.getRawParameterValue ("master_band2_sat")->store (value);
    return masterOutput (fixture, [] (auto& b) { signals::sine (b, bandTwoCentreHz(), fs, 0.5f); }, 8192);
}

// Gain change (dB) at a frequency when a parameter moves from its default to value.
double parameterEffectDb (const char* id, float value, double frequencyHz, float amplitude, int solo = -1)
{
    double gains[2] {};
    for (const bool set : { false, true })
    {
        MasterFixture fixture;
        fixture.master.soloBand.store (solo);
        if (set)
            fixture.setParameter (id, value);
        gains[set ? 1 : 0] = measuredGainDb (fixture, frequencyHz, amplitude);
    }
    return gains[1] - gains[0];
}

// 1 when one block of the given length leaves a spectrum frame for the display, else 0.
double frameFromOneBlock (int samples)
{
    MasterFixture fixture;
    fixture.master.prepare ({ fs, 8192, 2 });
    auto block = signals::makeBuffer (2, samples);
    signals::sine (block, 1000.0, fs, 0.5f);
    fixture.master.process (block);
    return fixture.master.analyser.spectrumReady.load() ? 1.0 : 0.0;
}

juce::AudioBuffer<float> withCrossoverThree (const char* hz)
{
    MasterFixture fixture;
    auto values = defaultMasterSection();
    values["crossover3"] = hz;
    fixture.master.applyReportValues (values);
    return masterOutput (fixture, [] (auto& b) { signals::noise (b, 0.3f, 5); }, 16384);
}
} // namespace

// Behaviours of the master, each measured on the audio that comes out.
TEST (MasterBusProcessor, BehavioursMeasuredAgainstTheirNumbers)
{
    const MeasuredCase cases[] = {
        // Saturation runs above 0.05; its wet share is the value / 3, so the change it makes
        // doubles when the value doubles.
        { "saturation 0.05 leaves the band dry", [] { return signals::largestDifference (withBandTwoSaturation (0.05f), withBandTwoSaturation (0.0f)); }, 0.0, 0.0 },
        { "saturation 0.12 / 0.06", []
          {
              const auto dry = withBandTwoSaturation (0.0f);
              const double small = signals::largestDifference (withBandTwoSaturation (0.06f), dry);
              return small > 1.0e-4 ? signals::largestDifference (withBandTwoSaturation (0.12f), dry) / small : 0.0;
          }, 2.0, 0.01 },

        // A band's level, heard with the band soloed.
        { "band 2 level +3 dB", [] { return parameterEffectDb ("master_band2_level", 3.0f, bandTwoCentreHz(), 0.25f, 1); }, 3.0, 0.01 },
        { "band 2 level -3 dB", [] { return parameterEffectDb ("master_band2_level", -3.0f, bandTwoCentreHz(), 0.25f, 1); }, -3.0, 0.01 },

        // The output gain comes before the limiter: a -30 dB sine is lifted by the full gain
        // (x15.85 at +24 dB, to about -6 dBFS, still below the ceiling).
        { "output gain +24 dB", [] { return parameterEffectDb ("master_outputGain", 24.0f, 1000.0, 0.0316f); }, 24.0, 0.01 },
        { "output gain +6 dB", [] { return parameterEffectDb ("master_outputGain", 6.0f, 1000.0, 0.0316f); }, 6.0, 0.01 },

        // A crossover above 0.49 fs is used at 0.49 fs (21609 Hz at 44.1 kHz) and kept as written.
        { "crossover 30000 Hz runs as 21609 Hz", [] { return signals::largestDifference (withCrossoverThree ("30000"), withCrossoverThree ("21609")); }, 0.0, 0.0 },
        { "crossover 20000 Hz differs from 21609 Hz", [] { return signals::largestDifference (withCrossoverThree ("20000"), withCrossoverThree ("21609")) > 1.0e-4 ? 1.0 : 0.0; }, 1.0, 0.0 },
        { "crossover 30000 Hz is kept", []
          {
              MasterFixture fixture;
              auto values = defaultMasterSection();
              values["crossover3"] = "30000";
              fixture.master.applyReportValues (values);
              return (double) fixture.master.getReportSettings().crossoverHz[2];
          }, 30000.0, 0.0 },

        // One block holds a whole analyser frame once it also holds the samples over which
        // the frame's levels are worked out; a sample fewer does not.
        { "frame from one block of 4096 + slices", [] { return frameFromOneBlock (4096 + SpectrumAnalyser::publishDelay); }, 1.0, 0.0 },
        { "no frame from one sample fewer", [] { return frameFromOneBlock (4095 + SpectrumAnalyser::publishDelay); }, 0.0, 0.0 },

        // Preparation keeps the loudness pre-filter's state: after a loud tone and a new
        // prepare, silence still rings out of the filters onto the meter, where a master
        // prepared from new reads the floor.
        { "loudness filters ring on after prepare", []
          {
              double readings[2] {};
              for (const bool played : { false, true })
              {
                  MasterFixture fixture;
                  if (played)
                      masterOutput (fixture, [] (auto& b) { signals::sine (b, 50.0, fs, 0.8f); }, 4410 + 37);
                  fixture.master.prepare ({ fs, (juce::uint32) blockSize, 2 });
                  auto silence = signals::makeBuffer (2, 64);
                  fixture.master.process (silence);
                  readings[played ? 1 : 0] = fixture.master.shortTermLoudness.load();
              }
              return readings[0] == MasterBusProcessor::loudnessFloor && readings[1] > MasterBusProcessor::loudnessFloor ? 1.0 : 0.0;
          }, 1.0, 0.0 },
    };

    expectMeasured (cases);
}
