#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

// One row of a behaviour table: what is measured, how it is measured on the output, and
// the number the measurement must give.
struct MeasuredCase
{
    const char* behaviour;
    std::function<double()> measure;
    double expected, tolerance;
};

template <std::size_t N>
void expectMeasured (const MeasuredCase (&cases)[N])
{
    for (const auto& c : cases)
        EXPECT_NEAR (c.measure(), c.expected, c.tolerance) << c.behaviour;
}
