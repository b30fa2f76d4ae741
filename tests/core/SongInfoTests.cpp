/*
 * Tests SongInfo's defaults, how normalise brings tempo, tuning and key into range, clampTempo,
 * key names, and the process-wide shared song. Normalise never sets isSet. The shared-song test
 * puts back the record it found, since other tests read it.
 */
#include "core/SongInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (SongInfo, DefaultsAreAMinorAt120Bpm440HzNotSet)
{
    const SongInfo song;
    EXPECT_EQ (song.tempo, 120.0);
    EXPECT_EQ (song.tuning, 440);
    EXPECT_EQ (song.keyRoot, 9);
    EXPECT_FALSE (song.major);
    EXPECT_FALSE (song.isSet);
}

TEST (SongInfo, NormaliseTempo)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Tempo is rounded to one decimal and clamped to 50..180, so 49.96 becomes 50.0 and 200
    // becomes 180; NaN and infinities give the default 120.
    const struct { double in, out; } cases[] = {
        { 100.25, 100.3 }, { 96.45, 96.5 }, { 120.05, 120.1 }, { 49.96, 50.0 }, { 180.04, 180.0 },
        { -5.0, 50.0 },    { 200.0, 180.0 }, { std::nan (""), 120.0 }, { inf, 120.0 }, { -inf, 120.0 },
    };
    for (const auto& c : cases)
    {
        SongInfo song;
        song.tempo = c.in;
        EXPECT_DOUBLE_EQ (song.normalise().tempo, c.out) << "tempo " << c.in;
    }
}

TEST (SongInfo, NormaliseTuningKeyAndFlags)
{
    // Of these tunings only 432 and 440 survive; the others become 440. The key wraps into 0..11:
    // -13 gives 11 and 25 gives 1.
    const struct { int tuning, tuningOut, key, keyOut; } cases[] = {
        { 432, 432, -13, 11 }, { 0, 440, -12, 0 }, { 441, 440, 25, 1 }, { -440, 440, 12, 0 }, { 440, 440, -1, 11 },
    };
    for (const auto& c : cases)
    {
        SongInfo song;
        song.tuning = c.tuning;
        song.keyRoot = c.key;
        song.major = true;
        const auto n = song.normalise();
        EXPECT_EQ (n.tuning, c.tuningOut);
        EXPECT_EQ (n.keyRoot, c.keyOut);
        EXPECT_TRUE (n.major);
        EXPECT_FALSE (n.isSet); // normalising never sets a song
    }
}

TEST (SongInfo, ClampTempoDoesNotRound)
{
    EXPECT_DOUBLE_EQ (clampTempo (133.33), 133.33);
    EXPECT_DOUBLE_EQ (clampTempo (200.0), 180.0);
    EXPECT_DOUBLE_EQ (clampTempo (10.0), 50.0);
    EXPECT_DOUBLE_EQ (clampTempo (std::nan ("")), 120.0);
}

TEST (SongInfo, KeyDisplayNames)
{
    EXPECT_EQ (keyDisplayName (9, false), "Am");
    EXPECT_EQ (keyDisplayName (0, true), "C");
    // Names wrap the root as well: -1 is B and 12 is C; a minor key adds "m".
    EXPECT_EQ (keyDisplayName (-1, true), "B");
    EXPECT_EQ (keyDisplayName (12, false), "Cm");
    EXPECT_EQ (keyDisplayName (6, true), "F#");
}

TEST (SongInfo, SharedSongRoundTripsWholeRecord)
{
    const SongInfo before = readSharedSongInfo();
    SongInfo song;
    song.tempo = 96.5;
    song.tuning = 432;
    song.keyRoot = 2;
    song.major = true;
    song.isSet = true;
    publishSharedSongInfo (song);
    const SongInfo after = readSharedSongInfo();
    EXPECT_EQ (after.tempo, 96.5);
    EXPECT_EQ (after.tuning, 432);
    EXPECT_EQ (after.keyRoot, 2);
    EXPECT_TRUE (after.major);
    EXPECT_TRUE (after.isSet);
    publishSharedSongInfo (before);
}
