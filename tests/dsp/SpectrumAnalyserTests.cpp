#include "dsp/SpectrumAnalyser.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Spectrum = std::array<float, SpectrumAnalyser::numBins>;

// Pushes the signal sample by sample, collecting the display after every frame, and
// returns the newest spectrum collected, once the last frame's levels are published.
Spectrum analyse (SpectrumAnalyser& analyser, const std::vector<float>& signal)
{
    Spectrum latest {};
    auto pushAndCollect = [&] (float sample) {
        analyser.push (sample);
        analyser.takeSpectrum (latest.data());
    };
    for (float sample : signal)
        pushAndCollect (sample);
    for (int n = 0; n < SpectrumAnalyser::publishDelay; ++n)
        pushAndCollect (0.0f);
    return latest;
}

std::vector<float> sineAtBin (int bin, int frames)
{
    std::vector<float> signal ((size_t) (SpectrumAnalyser::frameSize + frames * SpectrumAnalyser::numBins));
    const double step = juce::MathConstants<double>::twoPi * bin / SpectrumAnalyser::frameSize;
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = (float) std::sin (step * (double) n);
    return signal;
}
} // namespace

TEST (SpectrumAnalyser, ResetSizesEveryBuffer)
{
    SpectrumAnalyser analyser;
    analyser.push (1.0f); // before any reset: ignored
    analyser.reset (48000.0);

    EXPECT_EQ (analyser.window.size(), 4096u);
    EXPECT_EQ (analyser.ring.size(), 4096u);
    EXPECT_EQ (analyser.fftData.size(), 8192u);
    EXPECT_EQ (analyser.smoothedDb.size(), 2048u);
    EXPECT_EQ (analyser.displaySpectrum.size(), 2048u);
    EXPECT_EQ (analyser.ringIndex, 0);
    EXPECT_FALSE (analyser.spectrumReady.load());
    EXPECT_FLOAT_EQ (analyser.window[0], 0.0f);
    EXPECT_FLOAT_EQ (analyser.window[2048], 1.0f);
    EXPECT_FLOAT_EQ (analyser.window[1024], 0.5f);
    EXPECT_TRUE (std::all_of (analyser.displaySpectrum.begin(), analyser.displaySpectrum.end(),
                              [] (float v) { return v == -100.0f; }));
}

// Bin i stands for i x fs / 4096: a full-scale sine at a bin's centre reads about -6 dB
// there once the smoothing has settled (Hann window gain 0.5), its two neighbours half of
// that (-12 dB), and bins further away stay far down.
TEST (SpectrumAnalyser, BinCentredSineReadsItsLevelInItsBin)
{
    const struct
    {
        double fs;
        int bin;
    } cases[] = { { 44100.0, 93 }, { 48000.0, 85 }, { 44100.0, 1000 }, { 48000.0, 1707 } };

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        analyser.reset (c.fs);
        const auto spectrum = analyse (analyser, sineAtBin (c.bin, 60));

        const auto loudest = (int) (std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin());
        EXPECT_EQ (loudest, c.bin) << c.bin * c.fs / 4096.0 << " Hz";
        EXPECT_NEAR (spectrum[(size_t) c.bin], -6.02f, 0.05f) << c.bin;
        EXPECT_NEAR (spectrum[(size_t) c.bin - 1], -12.04f, 0.05f) << c.bin;
        EXPECT_NEAR (spectrum[(size_t) c.bin + 1], -12.04f, 0.05f) << c.bin;
        EXPECT_LT (spectrum[(size_t) c.bin + 4], -80.0f) << c.bin;
    }
}

TEST (SpectrumAnalyser, SilenceTendsToTheFloor)
{
    const struct
    {
        int frames;
        float expectedDb; // -120 + 20 x 0.8^frames
    } cases[] = { { 1, -104.0f }, { 2, -107.2f }, { 10, -117.852f }, { 60, -120.0f } };

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        analyser.reset (44100.0);
        const auto spectrum = analyse (analyser, std::vector<float> ((size_t) (2048 + 2048 * c.frames), 0.0f));

        for (float level : spectrum)
            ASSERT_NEAR (level, c.expectedDb, 0.001f) << c.frames << " frames";
    }
}

TEST (SpectrumAnalyser, UncollectedFrameIsKeptWhileSmoothingGoesOn)
{
    SpectrumAnalyser analyser;
    analyser.reset (44100.0);

    for (int n = 0; n < 2048 * 11 + SpectrumAnalyser::publishDelay; ++n) // ten frames, none collected
        analyser.push (0.0f);

    EXPECT_TRUE (analyser.spectrumReady.load());
    EXPECT_NEAR (analyser.smoothedDb[5], -117.852f, 0.001f);

    Spectrum copy {};
    ASSERT_TRUE (analyser.takeSpectrum (copy.data()));
    EXPECT_NEAR (copy[5], -104.0f, 0.001f); // the first frame
    EXPECT_FALSE (analyser.takeSpectrum (copy.data()));
}

// A frame's levels are worked out in slices over the samples after it completes, so they
// appear publishDelay samples later, whole: the first frame completes at sample 4096.
TEST (SpectrumAnalyser, FramePublishesWholeAfterItsSlices)
{
    for (const int delay : { 0, SpectrumAnalyser::publishDelay - 1, SpectrumAnalyser::publishDelay })
    {
        SpectrumAnalyser analyser;
        analyser.reset (48000.0);
        for (int n = 0; n < SpectrumAnalyser::frameSize + delay; ++n)
            analyser.push (0.0f);

        Spectrum copy {};
        const bool published = analyser.takeSpectrum (copy.data());
        EXPECT_EQ (published, delay == SpectrumAnalyser::publishDelay) << delay;
        if (published)
        {
            for (float level : copy)
                ASSERT_NEAR (level, -104.0f, 0.001f); // every slice smoothed: 0.8 x -100 + 0.2 x -120
        }
    }
}

// Silence makes every bin of a frame the same number and every frame lower than the one
// before, so a copy torn between two frames, or a frame handed over twice, shows.
TEST (SpectrumAnalyser, HandOverBetweenTwoThreadsNeverTearsACopy)
{
    constexpr int rounds = 10;
    constexpr int framesPerRound = 40;

    for (int round = 0; round < rounds; ++round)
    {
        SpectrumAnalyser analyser;
        analyser.reset (48000.0);
        std::atomic<bool> writerDone { false };
        int collected = 0, torn = 0, outOfOrder = 0;

        std::thread reader ([&] {
            Spectrum copy {};
            float previous = -100.0f;
            auto collect = [&] {
                if (! analyser.takeSpectrum (copy.data()))
                    return;
                ++collected;
                if (std::any_of (copy.begin(), copy.end(), [&] (float v) { return v != copy[0]; }))
                    ++torn;
                if (! (copy[0] < previous))
                    ++outOfOrder;
                previous = copy[0];
            };

            while (! writerDone.load (std::memory_order_acquire))
            {
                collect();
                std::this_thread::yield();
            }
            collect();
        });

        std::thread writer ([&] {
            for (int n = 0; n < 2048 * (framesPerRound + 1); ++n)
                analyser.push (0.0f);
            writerDone.store (true, std::memory_order_release);
        });

        writer.join();
        reader.join();

        EXPECT_GE (collected, 1);
        EXPECT_EQ (torn, 0) << "round " << round;
        EXPECT_EQ (outOfOrder, 0) << "round " << round;
    }
}

// The level follows the amplitude over the display's whole range: a sine at a bin centre
// reads 20 log10 (amplitude) - 6.02 dB in its bin, loud or quiet.
TEST (SpectrumAnalyser, LevelFollowsTheAmplitudeOverTheWholeRange)
{
    const struct
    {
        float amplitude;
        float expectedDb;
    } cases[] = { { 0.5f, -12.041f }, { 0.1f, -26.021f }, { 1.0e-3f, -66.021f }, { 3.0e-5f, -96.478f } };

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        analyser.reset (48000.0);
        auto signal = sineAtBin (200, 80);
        for (auto& s : signal)
            s *= c.amplitude;
        const auto spectrum = analyse (analyser, signal);
        EXPECT_NEAR (spectrum[200], c.expectedDb, 0.01f) << c.amplitude;
    }
}
