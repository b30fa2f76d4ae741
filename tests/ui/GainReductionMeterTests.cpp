#include "ui/GainReductionMeter.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kind = RecordedDraw::Kind;

namespace
{
    // The spring written out on its own: velocity = ((target - shown) x 0.35 + velocity) x 0.72,
    // shown = max (0, shown + velocity), in single precision.
    struct Spring
    {
        float shown = 0.0f, velocity = 0.0f;

        void step (float target)
        {
            velocity = ((target - shown) * 0.35f + velocity) * 0.72f;
            shown = std::max (0.0f, shown + velocity);
        }
    };

    void tick (GainReductionMeter& meter, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            meter.timerCallback();
    }

    juce::Image renderMeter (GainReductionMeter& meter)
    {
        return renderImage (meter.getWidth(), meter.getHeight(), [&meter] (juce::Graphics& g) { meter.paint (g); });
    }

    const auto green = juce::Colour (0.33f, 0.85f, 0.90f, 1.0f);
    const auto amber = juce::Colour (0.14f, 0.95f, 0.95f, 1.0f);
    const auto red = juce::Colour (0.02f, 0.95f, 0.95f, 1.0f);
}

TEST (GainReductionMeter, StartsAtRestWithItsTimerRunning)
{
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
    meter.valueSource = [] { return 12.0f; };

    const float firstTicks[] = { 3.024f, 7.4632f, 11.8027f, 14.9769f };
    for (auto expected : firstTicks)
    {
        tick (meter);
        EXPECT_NEAR (meter.getShownDb(), expected, 1.0e-4f);
    }
    tick (meter);
    EXPECT_NEAR (meter.getShownDb(), 16.51f, 0.005f) << "the fifth tick overshoots";

    Spring spring;
    for (int i = 0; i < 5; ++i)
        spring.step (12.0f);
    for (int t = 6; t <= 200; ++t)
    {
        tick (meter);
        spring.step (12.0f);
        EXPECT_FLOAT_EQ (meter.getShownDb(), spring.shown) << "tick " << t;
        EXPECT_FLOAT_EQ (meter.getVelocity(), spring.velocity) << "tick " << t;
        if (t >= 20)
        {
            EXPECT_NEAR (meter.getShownDb(), 12.0f, 0.3f) << "tick " << t;
        }
    }
}

TEST (GainReductionMeter, TargetIsClampedToZeroAndTwelve)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const struct { const char* name; std::function<float()> source; float target; } cases[] = {
        { "in range", [] { return 4.5f; }, 4.5f },
        { "above 12", [] { return 20.0f; }, 12.0f },
        { "infinite", [] { return inf; }, 12.0f },
        { "negative", [] { return -3.0f; }, 0.0f },
        { "minus infinity", [] { return -inf; }, 0.0f },
        { "NaN", [] { return std::numeric_limits<float>::quiet_NaN(); }, 0.0f },
        { "empty", {}, 0.0f },
    };
    for (const auto& c : cases)
    {
        // Raise the meter first so a target of 0 shows as a sink along the spring.
        GainReductionMeter meter;
        Spring spring;
        meter.valueSource = [] { return 9.0f; };
        for (int i = 0; i < 30; ++i)
        {
            tick (meter);
            spring.step (9.0f);
        }

        meter.valueSource = c.source;
        for (int t = 1; t <= 120; ++t)
        {
            tick (meter);
            spring.step (c.target);
            ASSERT_FLOAT_EQ (meter.getShownDb(), spring.shown) << c.name << ", tick " << t;
            ASSERT_GE (meter.getShownDb(), 0.0f) << c.name;
        }
        EXPECT_NEAR (meter.getShownDb(), c.target, 0.01f) << c.name;
    }
}

TEST (GainReductionMeter, ColourBandsCompareTheShownValueStrictly)
{
    const struct { float db; juce::Colour colour; } cases[] = {
        { 0.0f, green }, { 2.999f, green }, { 3.0f, amber }, { 5.999f, amber }, { 6.0f, red }, { 12.0f, red }, { 16.5f, red },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GainReductionMeter::barColour (c.db), c.colour) << c.db;

    // A source of 6 dB shows amber while the smoothed value is still below 6, red once past it.
    GainReductionMeter meter;
    meter.setSize (20, 120);
    meter.valueSource = [] { return 6.0f; };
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
        const auto rects = only (recordDraws (c.w, c.h, [&meter] (juce::Graphics& g) { meter.paint (g); }), Kind::rect);
        ASSERT_GE (rects.size(), 2u);
        EXPECT_EQ (rects[0].colour, juce::Colours::white);
        EXPECT_EQ (rects[0].bounds, juce::Rectangle<float> (0.0f, 0.0f, w, h));

        const auto& bar = rects[1];
        if (c.horizontal)
        {
            EXPECT_EQ (bar.colour, juce::Colour (0xffffc925));
            EXPECT_NEAR (bar.bounds.getWidth(), shown / 12.0f * w, 1.0e-3f);
            EXPECT_EQ (bar.bounds.getHeight(), h);
        }
        else
        {
            const auto height = std::min (h, shown / 12.0f * h);
            EXPECT_EQ (bar.colour, GainReductionMeter::barColour (shown));
            EXPECT_NEAR (bar.bounds.getY(), h - height, 1.0e-3f);
            EXPECT_NEAR (bar.bounds.getHeight(), height, 1.0e-3f);
            EXPECT_EQ (bar.bounds.getWidth(), w);
        }

        // Inside the 2-pixel black frame the bar reaches the far edge only while over 12 dB.
        const auto image = renderMeter (meter);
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
    meter.setHorizontal (true);
    EXPECT_TRUE (meter.isHorizontal());
    EXPECT_EQ (*repaints, 4);
}
