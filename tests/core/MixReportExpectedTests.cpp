#include "core/MixReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string readExpected (const char* name)
{
    std::ifstream file (std::string (QUILLON_TEST_SOURCE_DIR) + "/core/expected/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line number (from 1) and both texts of the first line that differs, for the message.
std::string firstDifference (const std::string& actual, const std::string& expected)
{
    std::istringstream a (actual), e (expected);
    std::string la, le;
    for (int line = 1;; ++line)
    {
        const bool moreA = static_cast<bool> (std::getline (a, la));
        const bool moreE = static_cast<bool> (std::getline (e, le));
        if (! moreA && ! moreE)
            return "only in line endings";
        if (la != le || moreA != moreE)
            return "line " + std::to_string (line) + ": written \"" + (moreA ? la : "(end)") + "\", expected \""
                 + (moreE ? le : "(end)") + "\"";
    }
}
} // namespace

// The whole report, byte for byte, for the default song and for a song away from every
// default (a tempo with a decimal, another tuning, a minor key on another root).
TEST (MixReport, WholeReportMatchesTheExpectedFile)
{
    SongInfo other;
    other.tempo = 97.3;
    other.tuning = 432;
    other.keyRoot = 7;
    other.major = false;

    const struct { const char* file; SongInfo song; } cases[] = {
        { "mix-report-default.txt", SongInfo {} },
        { "mix-report-97.3bpm-432hz-g-minor.txt", other },
    };
    for (const auto& c : cases)
    {
        const auto expected = readExpected (c.file);
        ASSERT_GT (expected.size(), 1000u) << c.file << " is missing or short";
        const auto written = buildMixReport (c.song);
        EXPECT_TRUE (written == expected) << c.file << ", " << firstDifference (written, expected);
    }
}
