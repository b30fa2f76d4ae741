/*
 * Tests the mix report text: its line layout for the default song, chosen values for known songs,
 * which songs give identical reports, the key-root frequency table, the rounding and formatting
 * helpers, and independence from the C locale. Reports are split into lines and parsed into
 * key-value maps so single values can be checked by key.
 */
#include "core/MixReport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Splits on '\n' only; a trailing newline adds no empty line, so "a\nb\n" gives {"a", "b"}, and
// text without one keeps its last piece.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size())
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// key -> value text, exactly as written (trailing space removed).
std::map<std::string, std::string> valuesOf (const std::string& report)
{
    std::map<std::string, std::string> values;
    for (const auto& line : splitLines (report))
    {
        // The key ends at the first ": ", so a value that itself contains ": " stays whole.
        const auto colon = line.find (": ");
        if (colon == std::string::npos)
            continue;
        auto value = line.substr (colon + 2);
        if (! value.empty() && value.back() == ' ')
            value.pop_back();
        // A repeated key keeps its last value; DefaultSongShape checks separately that keys are
        // unique.
        values[line.substr (0, colon)] = value;
    }
    return values;
}

SongInfo song (double tempo, int tuning, int key, bool major)
{
    SongInfo s;
    s.tempo = tempo;
    s.tuning = tuning;
    s.keyRoot = key;
    s.major = major;
    return s;
}
} // namespace

TEST (MixReport, DefaultSongShape)
{
    const auto report = buildMixReport (SongInfo {});
    const auto lines = splitLines (report);
    // 316 lines are the title line, 19 headers and 296 value lines.
    ASSERT_EQ (lines.size(), 316u);
    EXPECT_EQ (lines.front(), "QUILLON ");
    EXPECT_EQ (report.back(), '\n');
    EXPECT_EQ (lines.back(), "Diszito room highcut Q: 6 dB/octave ");
    EXPECT_EQ (report.find ('\r'), std::string::npos);

    int headers = 0, valueLines = 0, numbers = 0;
    std::set<std::string> keys;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        EXPECT_FALSE (line.empty());
        const auto colon = line.find (": ");
        if (colon == std::string::npos)
        {
            // A header line has no colon at all, so a ": " missing its space fails here rather
            // than counting as a header.
            EXPECT_EQ (line.find (':'), std::string::npos) << line;
            ++headers;
            continue;
        }
        ++valueLines;
        EXPECT_TRUE (keys.insert (line.substr (0, colon)).second) << "duplicate key in " << line;
        const auto value = line.substr (colon + 2);
        // Every value keeps one trailing space except "Master lim release", which ends in its last
        // character.
        if (line.rfind ("Master lim release: ", 0) == 0)
            EXPECT_NE (value.back(), ' ');
        else
            EXPECT_EQ (value.back(), ' ') << line;
        char* end = nullptr;
        const auto trimmed = value.substr (0, value.find_last_not_of (' ') + 1);
        // A value counts as a number only when strtod consumes all of it: "116" does, but
        // "12dB/octave" stops at 'd'.
        std::strtod (trimmed.c_str(), &end);
        if (*end == '\0')
            ++numbers;
        // Casting to unsigned char keeps bytes above 127 from reading as negative and passing the
        // check.
        for (char c : line)
            EXPECT_LT ((unsigned char) c, 128u);
    }
    EXPECT_EQ (headers, 19);
    EXPECT_EQ (valueLines, 296);
    // Fixed texts that read as plain numbers ("-0.6", "60", "5.0", ...) count with the
    // computed ones here, so only the total of number-shaped values is pinned.
    EXPECT_GE (numbers, 154);
}

TEST (MixReport, ValuesForKnownSongs)
{
    // Each row is a song, a key and the value text expected after valuesOf has removed the
    // trailing space.
    const struct { SongInfo song; const char* key; const char* value; } cases[] = {
        // A minor, 120 BPM, 440 Hz and 432 Hz
        { song (120, 440, 9, false), "Enek lowcut", "116" },
        { song (120, 432, 9, false), "Enek lowcut", "114" },
        { song (120, 440, 9, false), "Enek attack", "15.5" },
        { song (120, 432, 9, false), "Enek attack", "15.7" },
        { song (120, 440, 9, false), "Enek release", "118" },
        { song (120, 432, 9, false), "Enek release", "118" },
        { song (120, 440, 9, false), "Labdob lowcut", "28" },
        { song (120, 432, 9, false), "Labdob lowcut", "27" },
        { song (120, 440, 9, false), "Delay", "187.5" },
        { song (120, 432, 9, false), "Delay", "187.5" },
        { song (120, 440, 9, false), "Dobbusz attack", "21.4" },
        { song (120, 432, 9, false), "Dobbusz attack", "21.7" },
        { song (120, 440, 9, false), "Master crossover1", "116.5" },
        { song (120, 432, 9, false), "Master crossover1", "114.4" },
        { song (120, 440, 9, false), "Master lim release", "37" },
        { song (120, 432, 9, false), "Master lim release", "38" },
        { song (120, 440, 9, false), "Labdob attack", "40.5" },
        { song (120, 440, 9, false), "Labdob sustain", "154.5" },
        { song (120, 440, 9, false), "Labcin release", "11" },
        { song (120, 440, 9, false), "Tam3 attack", "25" },
        { song (120, 440, 9, false), "Backing Voc Predelay", "40.6" },
        { song (120, 440, 9, false), "Backing Voc Decay", "32" },
        { song (120, 440, 9, false), "SynthLayer decay", "22.7" },
        { song (120, 440, 9, false), "Master band1 attack", "65.5" },
        { song (120, 440, 9, false), "Master mcut1", "2128.4" },
        { song (120, 440, 9, false), "Master crossover3", "5472.6" },
        { song (120, 440, 9, false), "Enek boost2", "1292" },
        { song (120, 440, 9, false), "Enek predelay", "25.1" },
        { song (120, 440, 9, false), "Enek decay", "93" },
        { song (120, 440, 9, false), "Dob predelay", "34.6" },
        { song (120, 440, 9, false), "Dob decay", "156" },
        { song (120, 440, 9, false), "Enek lowcut Q", "12dB/octave" },
        { song (120, 440, 9, false), "Bass highcut Q", "6 dB/octave" },
        { song (120, 440, 9, false), "Enek ratio", "2.6:1" },
        { song (120, 440, 9, false), "Backing Voc  Comp Ratio", "4.2:1" },
        { song (120, 440, 9, false), "Backing Voc Comp Knee", "soft" },
        { song (120, 440, 9, false), "Pergo boost3 Q", "0.6" },
        { song (120, 440, 9, false), "Bass duck Q", "1.6" },
        // G is the only key whose modes differ
        { song (97.3, 440, 7, true), "Enek lowcut", "131" },
        { song (97.3, 440, 7, false), "Enek lowcut", "123" },
        { song (97.3, 440, 9, false), "Delay", "231.2" },
        { song (97.3, 440, 9, false), "SynthLayer decay", "28" },
        // three eighths of 750 ms is 281.25: halves go away from zero, not to even
        { song (80, 440, 0, true), "Delay", "281.3" },
    };
    for (const auto& c : cases)
    {
        const auto values = valuesOf (buildMixReport (c.song));
        const auto it = values.find (c.key);
        // ASSERT ends the test at a missing key, since it->second would then be invalid.
        ASSERT_NE (it, values.end()) << c.key;
        EXPECT_EQ (it->second, c.value) << c.key << " at " << c.song.tempo << " BPM, " << c.song.tuning << " Hz, key "
                                        << c.song.keyRoot << (c.song.major ? " major" : " minor");
    }
}

TEST (MixReport, GuardsAndEquivalentSongs)
{
    const auto reference = buildMixReport (song (120, 440, 9, false));
    const double inf = std::numeric_limits<double>::infinity();
    // A tempo that is NaN, infinite, zero or negative yields the same report as 120 BPM.
    for (double tempo : { std::nan (""), inf, 0.0, -5.0 })
        EXPECT_EQ (buildMixReport (song (tempo, 440, 9, false)), reference) << tempo;
    // 441 Hz gives the 440 Hz report, while 432 Hz changes values, as ValuesForKnownSongs shows.
    EXPECT_EQ (buildMixReport (song (120, 441, 9, false)), reference);
    // Key roots wrap modulo 12: -1 matches 11 and 12 matches 0.
    EXPECT_EQ (buildMixReport (song (120, 440, -1, false)), buildMixReport (song (120, 440, 11, false)));
    EXPECT_EQ (buildMixReport (song (120, 440, 12, true)), buildMixReport (song (120, 440, 0, true)));

    for (int key = 0; key < 12; ++key)
    {
        // At 97.3 BPM and 440 Hz, only root 7 reports differently in major and minor.
        const bool modesDiffer = buildMixReport (song (97.3, 440, key, true)) != buildMixReport (song (97.3, 440, key, false));
        EXPECT_EQ (modesDiffer, key == 7) << key;
    }
}

TEST (MixReport, KeyRootFrequencyTable)
{
    // Expected major-key frequencies by root 0..11; the minor ones differ only at root 7.
    const double majorHz[] = { 32.7, 34.65, 27.5, 29.14, 30.87, 32.7, 34.65, 30.87, 25.96, 27.5, 29.14, 30.87 };
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (keyRootFrequency (k, true), majorHz[k]);
        EXPECT_EQ (keyRootFrequency (k, false), k == 7 ? 29.14 : majorHz[k]);
    }
    // Out-of-range roots wrap: -1 reads entry 11 and 12 reads entry 0.
    EXPECT_EQ (keyRootFrequency (-1, true), 30.87);
    EXPECT_EQ (keyRootFrequency (12, false), 32.7);
}

TEST (MixReport, NumberRoutines)
{
    // Halves round away from zero in both directions: 2.5 to 3, -2.5 to -3.
    EXPECT_EQ (roundToDecimals (2.5, 0), 3.0);
    EXPECT_EQ (roundToDecimals (-2.5, 0), -3.0);
    EXPECT_EQ (roundToDecimals (0.45, 0), 0.0);
    EXPECT_EQ (roundToDecimals (116.49999999999999, 0), 117.0);
    // 281.25 at one decimal gives 281.3, not the even 281.2; NaN and infinity below pass through
    // unchanged.
    EXPECT_EQ (roundToDecimals (281.25, 1), 281.3);
    EXPECT_TRUE (std::isnan (roundToDecimals (std::nan (""), 1)));
    EXPECT_EQ (roundToDecimals (std::numeric_limits<double>::infinity(), 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (roundToDecimals (0.0, 1), 0.0);
    EXPECT_EQ (roundToDecimals (1e15 + 0.5, 0), 1e15 + 0.5);

    EXPECT_EQ (powerOfTen (0), 1.0);
    EXPECT_EQ (powerOfTen (22), 1e22);
    EXPECT_DOUBLE_EQ (powerOfTen (-2), 0.01);
    EXPECT_EQ (roundHalfAwayFromZero (-0.5), -1.0);
    EXPECT_EQ (roundHalfAwayFromZero (0.49), 0.0);

    // Whole numbers print without a decimal point, 1e15 and 0.00001 switch to exponent form, while
    // 0.0001 and 12345678901234 stay plain.
    const struct { double x; const char* text; } texts[] = {
        { 116, "116" }, { 61.8, "61.8" }, { 0.5, "0.5" }, { 28.0, "28" }, { 5472.6, "5472.6" },
        { -1.6, "-1.6" }, { 1e15, "1e+15" }, { 0.0001, "0.0001" }, { 0.00001, "1e-05" }, { 12345678901234.0, "12345678901234" },
    };
    for (const auto& t : texts)
        EXPECT_EQ (formatNumber (t.x), t.text);
}

TEST (MixReport, HostLocaleChangesNothing)
{
    const auto reference = buildMixReport (song (97.3, 432, 4, true));
    // The current locale name is copied before setlocale is called again, since later calls may
    // overwrite the returned string.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    int localesTried = 0;
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8" })
    {
        // A locale not installed on the host is skipped here; the final count then fails the test.
        if (std::setlocale (LC_ALL, name) == nullptr)
            continue;
        ++localesTried;
        // Confirms the locale really uses a comma as its decimal point, so the comparison below
        // tests something.
        EXPECT_EQ (std::localeconv()->decimal_point[0], ',') << name;
        EXPECT_EQ (buildMixReport (song (97.3, 432, 4, true)), reference) << name;
    }
    // The previous locale is restored before the count check, so later tests run under it whatever
    // the checks above found.
    std::setlocale (LC_ALL, previous.c_str());
    EXPECT_EQ (localesTried, 2) << "the set-up command generates de_DE.UTF-8 and fr_FR.UTF-8";
}
