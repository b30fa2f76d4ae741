/*
 * Tests MonoEcho and PingPongEcho together. It covers how a time in milliseconds becomes a delay
 * in samples, how long the delay lines are, the echoes of an impulse, how the echo is routed
 * across channels, and what happens with a quiet level or an empty buffer. nonZeroSamples collects
 * every sample of a channel above 1e-9. expectSamples compares that list with the expected
 * positions and values, so any extra or missing echo fails a check.
 */
#include "dsp/MonoEcho.h"
#include "dsp/PingPongEcho.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Positions and values of every sample of a channel whose magnitude exceeds 1e-9.
std::vector<std::pair<int, float>> nonZeroSamples (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::vector<std::pair<int, float>> found;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        if (std::abs (buffer.getSample (channel, n)) > 1.0e-9f)
            found.emplace_back (n, buffer.getSample (channel, n));
    return found;
}

void expectSamples (const juce::AudioBuffer<float>& buffer, int channel,
                    const std::vector<std::pair<int, float>>& expected, const char* name)
{
    const auto found = nonZeroSamples (buffer, channel);
    // ASSERT ends the helper on a count mismatch, so the loop below never indexes past the shorter
    // list.
    ASSERT_EQ (found.size(), expected.size()) << name << ", channel " << channel;
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ (found[i].first, expected[i].first) << name << ", channel " << channel;
        // Positions must match exactly, while values may differ by up to 1e-6.
        EXPECT_NEAR (found[i].second, expected[i].second, 1.0e-6f) << name << ", channel " << channel;
    }
}
} // namespace

// Truncation: 187.5 ms at 44100 Hz is 8268.75 samples, which gives 8268, and 231.2 ms at 44100 Hz
// gives 10195. 5000 ms would be 220500 samples at 44100 Hz, but the delay stops at the line size
// minus one: 110250 - 1 = 110249. At 48 kHz it is 120000 - 1 = 119999. A tiny time (0.441 samples)
// and NaN both give 1.
TEST (Echo, DelayInSamples)
{
    const struct
    {
        double fs;
        float ms;
        int expected;
    } cases[] = {
        { 44100.0, 187.5f, 8268 },    { 48000.0, 187.5f, 9000 },    { 44100.0, 231.2f, 10195 },
        { 48000.0, 231.2f, 11097 },   { 44100.0, 100.0f, 4410 },    { 44100.0, 5000.0f, 110249 },
        { 48000.0, 5000.0f, 119999 }, { 44100.0, 0.01f, 1 },        { 44100.0, std::nanf (""), 1 },
    };

    for (const auto& c : cases)
    {
        MonoEcho mono;
        PingPongEcho pingPong;
        mono.delayMs = pingPong.delayMs = c.ms;
        mono.prepare (c.fs);
        pingPong.prepare (c.fs);

        // Both echo types size their lines to 2.5 seconds at the prepared rate, whatever the delay
        // time.
        EXPECT_EQ (mono.line.size(), (size_t) (c.fs * 2.5));
        EXPECT_EQ (pingPong.lineLeft.size(), mono.line.size());
        EXPECT_EQ (pingPong.lineRight.size(), mono.line.size());
        EXPECT_EQ (mono.delaySamples, c.expected) << c.ms << " ms at " << c.fs;
        EXPECT_EQ (pingPong.delaySamples, c.expected) << c.ms << " ms at " << c.fs;

        // A new time after preparation takes effect through updateDelay.
        mono.delayMs = pingPong.delayMs = 100.0f;
        mono.updateDelay();
        pingPong.updateDelay();
        // 100 ms becomes 4410 samples at 44.1 kHz or 4800 at 48 kHz.
        EXPECT_EQ (mono.delaySamples, (int) (c.fs / 10.0));
        EXPECT_EQ (pingPong.delaySamples, mono.delaySamples);
    }
}

TEST (Echo, UnpreparedEchoKeepsItsDelayAndPassesAudio)
{
    MonoEcho echo;
    echo.delayMs = 187.5f;
    // updateDelay works before prepare and gives 441 samples here; the following process passes
    // the impulse through with no echo.
    echo.updateDelay();
    EXPECT_EQ (echo.delaySamples, 441);

    auto buffer = signals::makeBuffer (2, 64);
    signals::impulse (buffer);
    echo.process (buffer, 1.0f);
    expectSamples (buffer, 0, { { 0, 1.0f } }, "unprepared");
}

TEST (MonoEcho, EchoesOfAnImpulse)
{
    const struct
    {
        const char* name;
        float feedback, level;
        int channels;
        std::vector<std::pair<int, float>> expected; // on every channel
    } cases[] = {
        { "feedback 0: exactly one echo", 0.0f, 1.0f, 2, { { 0, 1.0f }, { 100, 1.0f } } },
        { "feedback 0.5, level 0.5", 0.5f, 0.5f, 2, { { 0, 1.0f }, { 100, 0.5f }, { 200, 0.25f }, { 300, 0.125f } } },
        { "mono buffer", 0.5f, 1.0f, 1, { { 0, 1.0f }, { 100, 1.0f }, { 200, 0.5f }, { 300, 0.25f } } },
    };

    for (const auto& c : cases)
    {
        MonoEcho echo;
        // 100 / 44.1 ms is exactly 100 samples at 44.1 kHz. The expected echoes are level times
        // feedback to the power of (n - 1): with level 0.5 and feedback 0.5 they are 0.5, 0.25 and
        // 0.125. With 350 samples the echoes at 100, 200 and 300 fit, and the one at 400 does not.
        echo.delayMs = 100.0f / 44.1f; // 100 samples, as a time
        echo.feedback = c.feedback;
        echo.prepare (44100.0);
        ASSERT_EQ (echo.delaySamples, 100);

        auto buffer = signals::makeBuffer (c.channels, 350);
        signals::impulse (buffer);
        signals::processInBlocks (buffer, 64, [&] (auto& block) { echo.process (block, c.level); });

        for (int channel = 0; channel < c.channels; ++channel)
            expectSamples (buffer, channel, c.expected, c.name);
    }
}

TEST (MonoEcho, ImpulseOnOneChannelEchoesItsAverageOnBoth)
{
    MonoEcho echo;
    echo.feedback = 0.0f;
    // With feedback 0 only one echo follows, 4410 samples after the impulse.
    echo.prepare (44100.0); // default 100 ms: 4410 samples

    auto buffer = signals::makeBuffer (2, 5000);
    buffer.setSample (0, 0, 1.0f);
    echo.process (buffer, 1.0f);

    // An impulse of 1 on the left only is averaged to 0.5, and that average is echoed on both
    // channels.
    expectSamples (buffer, 0, { { 0, 1.0f }, { 4410, 0.5f } }, "left");
    expectSamples (buffer, 1, { { 4410, 0.5f } }, "right");
}

TEST (PingPongEcho, EchoesAlternateLeftRightLeft)
{
    PingPongEcho echo;
    echo.delayMs = 100.0f / 48.0f; // 100 samples at 48 kHz
    echo.feedback = 0.5f;
    echo.prepare (48000.0);
    ASSERT_EQ (echo.delaySamples, 100);

    auto buffer = signals::makeBuffer (2, 450);
    signals::impulse (buffer);
    signals::processInBlocks (buffer, 64, [&] (auto& block) { echo.process (block, 0.8f); });

    // An impulse on both channels: the echoes alternate between channels every 100 samples (left
    // at 100, right at 200, left at 300, right at 400). All are scaled by the level 0.8, and each
    // repeat is halved by the 0.5 feedback. 450 samples holds all four.
    expectSamples (buffer, 0, { { 0, 1.0f }, { 100, 0.8f }, { 300, 0.8f * 0.25f } }, "left");
    expectSamples (buffer, 1, { { 0, 1.0f }, { 200, 0.8f * 0.5f }, { 400, 0.8f * 0.125f } }, "right");
}

TEST (PingPongEcho, MonoBufferGetsEveryEchoAtHalfStrength)
{
    PingPongEcho echo;
    echo.delayMs = 100.0f / 44.1f;
    echo.feedback = 0.5f;
    echo.prepare (44100.0);

    auto buffer = signals::makeBuffer (1, 350);
    signals::impulse (buffer);
    echo.process (buffer, 1.0f);

    // On a single channel every repeat lands on that channel: 0.5 at 100, then halved by the
    // feedback each time after that.
    expectSamples (buffer, 0, { { 0, 1.0f }, { 100, 0.5f }, { 200, 0.25f }, { 300, 0.125f } }, "mono");
}

TEST (PingPongEcho, ThirdChannelGetsNothing)
{
    PingPongEcho echo;
    echo.feedback = 0.0f;
    echo.prepare (44100.0);

    auto buffer = signals::makeBuffer (3, 5000);
    signals::impulse (buffer);
    echo.process (buffer, 1.0f);

    // With feedback 0 and the default 4410-sample delay, only one echo follows and it lands on the
    // left. The right channel and the third channel keep only their input impulse.
    expectSamples (buffer, 0, { { 0, 1.0f }, { 4410, 1.0f } }, "left");
    expectSamples (buffer, 1, { { 0, 1.0f } }, "right");
    expectSamples (buffer, 2, { { 0, 1.0f } }, "third");
}

// Below the level threshold (or without channels) the buffer is unchanged and nothing
// reaches the line: a later block at full level hears no echo of it.
TEST (Echo, QuietOrEmptyBlocksLeaveBufferAndLine)
{
    // A NaN level is expected to behave like a level below the threshold.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        int channels;
        float level;
    } cases[] = {
        { "level 0.0005", 2, 0.0005f },
        { "NaN level", 2, nan },
        { "no channels", 0, 1.0f },
    };

    for (const auto& c : cases)
    {
        MonoEcho mono;
        PingPongEcho pingPong;
        mono.prepare (44100.0);
        pingPong.prepare (44100.0);

        // With zero channels the buffer holds no audio, and only the later full-level block can
        // show any effect.
        juce::AudioBuffer<float> first (c.channels, 512);
        first.clear();
        if (c.channels > 0)
            signals::impulse (first);
        const juce::AudioBuffer<float> before (first);
        juce::AudioBuffer<float> second (first);
        mono.process (first, c.level);
        pingPong.process (second, c.level);

        for (int channel = 0; channel < c.channels; ++channel)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_EQ (first.getSample (channel, n), before.getSample (channel, n)) << c.name;
                ASSERT_EQ (second.getSample (channel, n), before.getSample (channel, n)) << c.name;
            }

        // 8820 samples is two 4410-sample delays. An echo of the impulse from the earlier
        // 512-sample block would land at 3898 here, and a second repeat at 8308.
        auto later = signals::makeBuffer (2, 8820);
        juce::AudioBuffer<float> laterPingPong (later);
        mono.process (later, 1.0f);
        pingPong.process (laterPingPong, 1.0f);
        EXPECT_EQ (signals::countNonFinite (later) + signals::countNonFinite (laterPingPong), 0) << c.name;
        EXPECT_EQ (signals::peak (later, 0), 0.0) << c.name;
        // Both ping-pong channels are checked, because the two channels hold different echoes.
        EXPECT_EQ (signals::peak (laterPingPong, 0) + signals::peak (laterPingPong, 1), 0.0) << c.name;
    }
}
