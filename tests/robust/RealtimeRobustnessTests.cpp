#include "core/PluginProcessor.h"
#include "support/AllocationGuard.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <thread>

namespace
{
void setRandomParameters (juce::AudioProcessor& processor, std::mt19937& rng, int count)
{
    const auto& params = processor.getParameters();
    std::uniform_int_distribution<int> pick (0, params.size() - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (int i = 0; i < count; ++i)
        params[pick (rng)]->setValueNotifyingHost (value (rng));
}

SongInfo randomSong (std::mt19937& rng)
{
    SongInfo song;
    song.tempo = std::uniform_real_distribution<double> (40.0, 220.0) (rng); // beyond the range too
    song.tuning = (rng() & 1) != 0 ? 432 : 440;
    song.keyRoot = (int) (rng() % 12);
    song.major = (rng() & 1) != 0;
    return song;
}
} // namespace

// Every block from the first one after prepare on, including the blocks that adopt new
// report settings and parameter values, runs without touching the heap.
TEST (RealtimeRobustness, NoRoleAllocatesFromTheFirstBlockAfterPrepare)
{
    SharedSongScope keep;
    std::mt19937 rng (17);
    for (const auto& role : roles::all())
        for (const int blockSize : { 1, 64, 512 })
        {
            QuillonPluginAudioProcessor p;
            roles::select (p, role);
            p.prepareToPlay (48000.0, blockSize);

            auto buffer = signals::makeBuffer (2, 24000);
            signals::noise (buffer, 0.5f, 11);
            juce::AudioBuffer<float> tail (buffer.getArrayOfWritePointers(), 2, 16000, 8000);
            signals::silence (tail);

            juce::MidiBuffer midi;
            long heapCalls = 0;
            int block = 0;
            const int changeEvery = juce::jmax (1, 2400 / blockSize);
            signals::processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& piece) {
                if (++block % changeEvery == 0)
                {
                    // Message-thread work between blocks, outside the guard.
                    setRandomParameters (p, rng, 8);
                    p.setSongInfo (randomSong (rng));
                    p.reapplyReportSettings();
                }
                AllocationGuard guard;
                p.processBlock (piece, midi);
                heapCalls += guard.allocations() + guard.frees();
            });
            EXPECT_EQ (heapCalls, 0) << roles::describe (role) << ", block size " << blockSize;
        }
}

// The message thread changes parameters, songs, selections and reports while the audio
// thread processes; the output stays clean. Run under ThreadSanitizer by scripts/tsan.sh.
TEST (RealtimeRobustness, MessageThreadWorkWhileTheAudioThreadProcesses)
{
    SharedSongScope keep;
    ConfigFolderScope folder;
    QuillonPluginAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto names = roles::all();

    std::atomic<bool> finished { false };
    std::atomic<int> rounds { 0 };
    std::atomic<int> badSamples { 0 };
    std::atomic<float> peak { 0.0f };
    std::thread audio ([&] {
        auto buffer = signals::makeBuffer (2, 256);
        juce::MidiBuffer midi;
        // At least 500 blocks, and on until the message thread has been through a few
        // rounds (a sanitizer slows it more than this thread).
        for (int block = 0; block < 500 || rounds.load() < 4; ++block)
        {
            signals::noise (buffer, 0.5f, (uint32_t) block + 1);
            p.processBlock (buffer, midi);
            badSamples += signals::countNonFinite (buffer) + signals::countSubnormal (buffer);
            peak = juce::jmax (peak.load(), (float) juce::jmax (signals::peak (buffer, 0), signals::peak (buffer, 1)));
            // A device would wait for its next period; leave the message thread time to work.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        finished = true;
    });

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    juce::MemoryBlock state;
    while (! finished.load())
    {
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (value (rng));
        p.setSongInfoAndApply (randomSong (rng));
        roles::select (p, names[(size_t) rounds.load() % names.size()]);
        p.setStripListenBand ((int) (rng() % 5) - 2);
        p.setMasterSoloBand ((int) (rng() % 5) - 1);
        p.reapplyReportSettings();
        p.keyDetector.requestReset();
        p.getStateInformation (state);
        ++rounds;
    }
    audio.join();

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_LT (peak.load(), 1000.0f);
    EXPECT_GE (rounds.load(), 4);
}

// NaN and infinite samples from the host: the block that holds them and every later one
// come out finite, and the role goes on as if those samples had been silence.
TEST (RealtimeRobustness, NonFiniteInputNeverSticksInAnyRole)
{
    SharedSongScope keep;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    const int length = (int) (4.0 * sampleRate);
    const int scattered = 188 * blockSize; // about 1.0 s: single bad samples
    const int whole = 282 * blockSize;     // about 1.5 s: a whole block of them
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto& role : roles::all())
    {
        SCOPED_TRACE (roles::describe (role).toStdString());
        auto damaged = signals::makeBuffer (2, length);
        signals::noise (damaged, 0.3f, 7);
        auto silenced = damaged;
        const auto damage = [&] (int channel, int at, float value) {
            damaged.setSample (channel, at, value);
            silenced.setSample (channel, at, 0.0f);
        };
        damage (0, scattered + 10, nan);
        damage (1, scattered + 100, inf);
        damage (0, scattered + 200, -inf);
        damage (1, scattered + 200, -nan);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                damage (ch, whole + i, ch == 0 ? inf : nan);

        for (auto* buffer : { &damaged, &silenced })
        {
            QuillonPluginAudioProcessor p;
            roles::select (p, role);
            p.prepareToPlay (sampleRate, blockSize);
            juce::MidiBuffer midi;
            signals::processInBlocks (*buffer, blockSize, [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
        }

        ASSERT_EQ (signals::countNonFinite (damaged), 0);
        const int tail = length - (int) (0.5 * sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double level = signals::toDb (signals::rms (silenced, ch, tail));
            ASSERT_GT (level, -60.0) << "channel " << ch;
            EXPECT_NEAR (signals::toDb (signals::rms (damaged, ch, tail)), level, 0.5) << "channel " << ch;
        }
    }
}
