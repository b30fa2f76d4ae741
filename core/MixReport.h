#pragma once

#include "core/SongInfo.h"

#include <string>

// The mix report for a song: "QUILLON ", then nineteen blocks of a header and
// "key: value " lines. Pure function of tempo, tuning, key root and mode.
std::string buildMixReport (const SongInfo& song);

// Base frequency of the key table (Hz), before the tuning scale.
double keyRootFrequency (int keyRoot, bool major);

// Half away from zero to n decimals, after a pre-rounding to 15 significant digits.
double roundToDecimals (double x, int n);
double powerOfTen (int k);
double roundHalfAwayFromZero (double v);

// Shortest "%.14g"-style text with "." as the decimal point, whatever the locale.
std::string formatNumber (double x);
