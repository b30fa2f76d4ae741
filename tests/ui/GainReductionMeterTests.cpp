/*
 * Checks the gain-reduction meter from outside: a value source lambda supplies the target, each
 * timerCallback advances a spring that moves the shown value and its velocity toward it, and paint
 * draws a white ground, a bar sized and coloured from the shown value, and a black frame. Time is
 * advanced by calling timerCallback directly through tick, state is read through getShownDb and
 * getVelocity, and output is inspected either as recorded draw calls or as a rendered image, so no
 * running timer or message loop is involved.
 */
#include "ui/GainReductionMeter.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kind = RecordedDraw::Kind;

namespace
{
    // Advances the meter by the given number of timer steps; a count of zero or less runs none.
    void tick (GainReductionMeter& meter, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            meter.timerCallback();
    }

    juce::Image renderMeter (GainReductionMeter& meter)
    {
        return renderImage (meter.getWidth(), meter.getHeight(), [&meter] (juce::Graphics& g) { meter.paint (g); });
    }

    // Hue, saturation and brightness forms of the three band colours; barColour and the painted
    // pixels are compared to these by exact equality.
    const auto green = juce::Colour (0.33f, 0.85f, 0.90f, 1.0f);
    const auto amber = juce::Colour (0.14f, 0.95f, 0.95f, 1.0f);
    const auto red = juce::Colour (0.02f, 0.95f, 0.95f, 1.0f);
}

TEST (GainReductionMeter, StartsAtRestWithItsTimerRunning)
{
    // A fresh meter is at rest and vertical, and its timer is already running at 33 ms, so ticks
    // can start at once.
    GainReductionMeter meter;
    EXPECT_EQ (meter.getShownDb(), 0.0f);
    EXPECT_EQ (meter.getVelocity(), 0.0f);
    EXPECT_FALSE (meter.isHorizontal());
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);
}

TEST (GainReductionMeter, StepFromZeroToTwelveFollowsTheSpring)
{
    GainReductionMeter meter;
    // The rows fit velocity = 0.72 × velocity + 0.252 × (target − shown), then shown += velocity:
    // tick 1 gives 0.252 × 12 = 3.024, tick 2 gives 0.72 × 3.024 + 0.252 × 8.976 = 4.439, and
    // 3.024 + 4.439 = 7.463.
    meter.valueSource = [] { return 12.0f; };

    // Shown value and velocity after each tick: it overshoots to 16.51 dB at the fifth tick,
    // swings back below 12 and settles.
    const struct { int tick; float shown, velocity; } rows[] = {
        { 1, 3.024f, 3.024f },        { 2, 7.463232f, 4.439232f },   { 3, 11.802744f, 4.339512f },
        { 4, 14.976902f, 3.174158f }, { 5, 16.512115f, 1.535214f },  { 6, 16.480417f, -0.031699f },
        { 7, 15.328529f, -1.151888f }, { 8, 13.660380f, -1.668149f }, { 10, 10.864563f, -1.176334f },
        { 11, 10.303733f, -0.560830f }, { 12, 10.327394f, 0.023661f }, { 20, 12.222033f, -0.235421f },
        { 30, 12.086946f, -0.003074f }, { 40, 12.009088f, 0.008199f }, { 60, 11.999372f, 0.000045f },
    };
    // done holds the ticks already run, so each row advances only by the gap to its own tick;
    // unlisted ticks such as 9 and 13 to 19 still run.
    int done = 0;
    for (const auto& row : rows)
    {
        tick (meter, row.tick - done);
        done = row.tick;
        EXPECT_NEAR (meter.getShownDb(), row.shown, 2.0e-4f) << "tick " << row.tick;
        EXPECT_NEAR (meter.getVelocity(), row.velocity, 2.0e-4f) << "tick " << row.tick;
    }

    // From the twentieth tick on it stays within 0.3 dB of the value and never passes the first overshoot.
    for (int t = done + 1; t <= 200; ++t)
    {
        tick (meter);
        EXPECT_NEAR (meter.getShownDb(), 12.0f, 0.3f) << "tick " << t;
    }
    EXPECT_NEAR (meter.getShownDb(), 12.0f, 1.0e-4f);
}

TEST (GainReductionMeter, TargetIsClampedToZeroAndTwelve)
{
    // A source outside 0..12 dB (or no number, or no source) moves the meter exactly as the
    // clamped value would, tick for tick.
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const struct { const char* name; std::function<float()> source; float target; } cases[] = {
        { "above 12", [] { return 20.0f; }, 12.0f },
        { "infinite", [] { return inf; }, 12.0f },
        { "negative", [] { return -3.0f; }, 0.0f },
        { "minus infinity", [] { return -inf; }, 0.0f },
        { "NaN", [] { return std::numeric_limits<float>::quiet_NaN(); }, 0.0f },
        { "empty", {}, 0.0f },
    };
    for (const auto& c : cases)
    {
        // Raise both meters first so a target of 0 shows as a sink.
        GainReductionMeter meter, reference;
        // Both meters share a source and 30 ticks, so their shown value and velocity are identical
        // before the sources split; the exact comparison below depends on that.
        meter.valueSource = reference.valueSource = [] { return 9.0f; };
        tick (meter, 30);
        tick (reference, 30);

        meter.valueSource = c.source;
        const float target = c.target;
        reference.valueSource = [target] { return target; };
        for (int t = 1; t <= 120; ++t)
        {
            tick (meter);
            tick (reference);
            // Exact equality, not a tolerance: an out-of-range, NaN or missing source must step
            // bit for bit like its clamped value.
            ASSERT_EQ (meter.getShownDb(), reference.getShownDb()) << c.name << ", tick " << t;
            ASSERT_GE (meter.getShownDb(), 0.0f) << c.name;
        }
        EXPECT_NEAR (meter.getShownDb(), c.target, 0.01f) << c.name;
    }

    // The sink from 9 dB to a target of 0 never shows a negative value, though the spring
    // swings below its target when rising.
    GainReductionMeter meter;
    meter.valueSource = [] { return 9.0f; };
    tick (meter, 30);
    meter.valueSource = [] { return 0.0f; };
    bool reachedZero = false;
    for (int t = 0; t < 120; ++t)
    {
        tick (meter);
        ASSERT_GE (meter.getShownDb(), 0.0f) << "tick " << t;
        reachedZero = reachedZero || meter.getShownDb() == 0.0f;
    }
    EXPECT_TRUE (reachedZero) << "the overshoot below 0 is held at 0";
}

TEST (GainReductionMeter, ColourBandsCompareTheShownValueStrictly)
{
    // Lower band bounds are inclusive: 2.999 is green, 3.0 amber, 5.999 amber, 6.0 red, and
    // overshoot past 12 stays red.
    const struct { float db; juce::Colour colour; } cases[] = {
        { 0.0f, green }, { 2.999f, green }, { 3.0f, amber }, { 5.999f, amber }, { 6.0f, red }, { 12.0f, red }, { 16.5f, red },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GainReductionMeter::barColour (c.db), c.colour) << c.db;

    // A source of 6 dB shows amber while the smoothed value is still below 6, red once past it.
    GainReductionMeter meter;
    meter.setSize (20, 120);
    meter.valueSource = [] { return 6.0f; };
    // By the spring rule, two ticks toward 6 give 1.512 then 3.732 dB, which is amber; two more
    // give 5.901 then 7.488, which is red.
    tick (meter, 2);
    ASSERT_LT (meter.getShownDb(), 6.0f);
    ASSERT_GE (meter.getShownDb(), 3.0f);
    EXPECT_EQ (renderMeter (meter).getPixelAt (10, 117), amber);
    tick (meter, 2);
    ASSERT_GE (meter.getShownDb(), 6.0f);
    EXPECT_EQ (renderMeter (meter).getPixelAt (10, 117), red);
}

TEST (GainReductionMeter, BarGeometry)
{
    const struct { bool horizontal; int w, h; float source; int ticks; } cases[] = {
        { false, 20, 120, 6.0f, 40 },
        { false, 20, 120, 12.0f, 5 },   // overshooting: the whole height
        { true, 200, 16, 3.0f, 40 },
        { true, 200, 16, 12.0f, 5 },    // overshooting: longer than the meter
    };
    for (const auto& c : cases)
    {
        GainReductionMeter meter;
        meter.setSize (c.w, c.h);
        meter.setHorizontal (c.horizontal);
        meter.valueSource = [&c] { return c.source; };
        tick (meter, c.ticks);

        const auto shown = meter.getShownDb();
        const auto w = (float) c.w, h = (float) c.h;
        // Only rectangle fills are kept, in draw order: the white ground over the whole meter
        // first, then the bar.
        const auto rects = only (recordDraws (c.w, c.h, [&meter] (juce::Graphics& g) { meter.paint (g); }), Kind::rect);
        ASSERT_GE (rects.size(), 2u);
        EXPECT_EQ (rects[0].colour, juce::Colours::white);
        EXPECT_EQ (rects[0].bounds, juce::Rectangle<float> (0.0f, 0.0f, w, h));

        const auto& bar = rects[1];
        // Horizontal bars have a fixed colour and an unclamped length: 16.51 dB on 200 pixels
        // gives 16.51 / 12 × 200 ≈ 275, wider than the meter.
        if (c.horizontal)
        {
            EXPECT_EQ (bar.colour, juce::Colour (0xffffc925));
            EXPECT_NEAR (bar.bounds.getWidth(), shown / 12.0f * w, 1.0e-3f);
            EXPECT_EQ (bar.bounds.getHeight(), h);
        }
        else
        {
            // Vertical bars rise from the bottom and are capped at the height: 16.51 dB on 120
            // pixels gives 165, cut to 120 starting at y = 0; 6 dB gives 60 starting at y = 60.
            const auto height = std::min (h, shown / 12.0f * h);
            EXPECT_EQ (bar.colour, GainReductionMeter::barColour (shown));
            EXPECT_NEAR (bar.bounds.getY(), h - height, 1.0e-3f);
            EXPECT_NEAR (bar.bounds.getHeight(), height, 1.0e-3f);
            EXPECT_EQ (bar.bounds.getWidth(), w);
        }

        // Inside the 2-pixel black frame the bar reaches the far edge only while over 12 dB.
        const auto image = renderMeter (meter);
        // The far pixel is the last one inside the frame, x = w − 3 or y = 2; 11.9 separates the
        // settled cases near 3 and 6 dB from the 16.5 dB overshoots.
        const auto farPixel = c.horizontal ? image.getPixelAt (c.w - 3, c.h / 2) : image.getPixelAt (c.w / 2, 2);
        EXPECT_EQ (farPixel == juce::Colours::white, shown < 11.9f) << shown;
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    }
}

TEST (GainReductionMeter, RepaintsOnEveryTickAndOnOrientation)
{
    GainReductionMeter meter;
    meter.setSize (20, 120);
    const auto repaints = countRepaints (meter);

    tick (meter, 3);
    EXPECT_EQ (*repaints, 3) << "at rest every tick still repaints";
    // Changing orientation repaints once more, on top of one repaint per tick.
    meter.setHorizontal (true);
    EXPECT_TRUE (meter.isHorizontal());
    EXPECT_EQ (*repaints, 4);
}
