#pragma once

#include <limits>

// Texts a user may type into a knob's value box or a host may send as a parameter's text, and
// what a float parameter reads from each: the number, brought into the range, or `keeps` (text
// that reads as NaN leaves the value as it is).
namespace typed
{
inline constexpr double keeps = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Text
{
    const char* text;
    double reads;
};

inline constexpr Text texts[] {
    { "nan", keeps },    { "-nan", keeps },     { "NaN", keeps },     { "nan dB", keeps },
    { "inf", infinity }, { "-inf", -infinity }, { "1e999", infinity }, { "abc", 0.0 },
    { "", 0.0 },         { "-12 dB", -12.0 },   { " 3.5", 3.5 },
};
} // namespace typed
