/*
 * Tests for reading the mix report text. parseKeyValueLines turns "key: value" lines into a map.
 * sectionValues picks one section's rows from that map, preferring the key prefixed with the
 * section label over the bare row. floatValueOr reads a leading number or falls back to a given
 * value. The middle test runs the default report through all 22 result sections and checks that
 * each value line is read by at least one section.
 */
#include "core/Descriptors.h"
#include "core/MixReport.h"
#include "core/ReportValues.h"

#include <gtest/gtest.h>

#include <set>

TEST (ReportValues, ParsesLinesAsWritten)
{
    // \r\n, \r and \n each end a line. Keys and values are trimmed, including a tab before the
    // colon. Only the first colon splits, so "2.6:1" stays whole. Lines without a colon are
    // dropped. A repeated key keeps its last value, and an empty key or empty value is still
    // stored.
    const struct { const char* text; std::map<juce::String, juce::String> expected; } cases[] = {
        { "A: 1\r\nB: 2\rC: 3\n", { { "A", "1" }, { "B", "2" }, { "C", "3" } } },
        { "  Enek lowcut :  116  \n", { { "Enek lowcut", "116" } } },
        { "Enek lowcut\t: 116", { { "Enek lowcut", "116" } } },
        { "Enek ratio: 2.6:1 \n", { { "Enek ratio", "2.6:1" } } },
        { "QUILLON \nEnek\n\n   \nno colon here\n", {} },
        { "", {} },
        { "x: 1\nother: 0\nx: 2\n", { { "x", "2" }, { "other", "0" } } },
        { "y:\n: 5\n", { { "y", "" }, { "", "5" } } },
    };
    for (const auto& c : cases)
    {
        const auto values = parseKeyValueLines (c.text);
        // Comparing sizes catches keys the parser produced that the expectation does not list.
        EXPECT_EQ (values.size(), c.expected.size()) << c.text;
        for (const auto& [key, value] : c.expected)
        {
            const auto it = values.find (key);
            ASSERT_NE (it, values.end()) << "missing key '" << key << "' in " << c.text;
            EXPECT_EQ (it->second, value) << key;
        }
    }
}

TEST (ReportValues, EverySectionOfTheDefaultReport)
{
    // Rows found by the bare key and rows the report leaves empty; every other row is
    // found under "label row".
    const std::map<juce::String, std::pair<std::set<juce::String>, std::set<juce::String>>> special {
        { "Vocal", { { "Stability Attack", "Stability Release", "Air Saturation", "Vocal Deesser", "Delay", "Feedback" },
                     { "Comp Rider Attack", "Comp Rider Release", "InstrBus duck", "InstrBus duck Q" } } },
        { "Backing Vocals Bus", { { "Stability Attack", "Stability Release" },
                                  { "Comp Attack", "Comp Release", "Comp Ratio", "gain reduction", "Comp Rider Attack",
                                    "Comp Rider Release" } } },
        { "Melody Bus", { { "Delay", "Feedback" }, { "Melody Bus Duck Attack", "Melody Bus Duck Release" } } },
        { "Kick", { { "Sub Resonance", "Bass duck", "Bass duck Q" }, {} } },
        { "Snare", { { "Snap Saturation", "SynthLayer decay", "Snare SynthLayer" }, { "Overhead duck", "Overhead duck Q" } } },
        { "Vocal Room", { {}, { "room attack", "room release", "room ratio", "room knee", "room gain reduction" } } },
        { "Instrument Room", { {}, { "room attack", "room release", "room ratio", "room knee", "room gain reduction" } } },
    };

    const auto all = parseKeyValueLines (juce::String (buildMixReport (SongInfo {})));
    std::set<juce::String> keysRead;
    const auto sections = buildResultSections();
    ASSERT_EQ (sections.size(), 22u);
    for (const auto& section : sections)
    {
        const auto values = sectionValues (all, section);
        // sectionValues yields exactly one entry per row, empty rows included.
        EXPECT_EQ ((int) values.size(), section.rows.size()) << section.name;

        // In these two sections every row is expected to be empty.
        const bool roomWithoutBlock = section.name == "Snare Room" || section.name == "Tom Room";
        const auto found = special.find (section.name);
        for (const auto& row : section.rows)
        {
            const auto labelled = all.find (section.label + " " + row);
            const auto bare = all.find (row);
            const auto& value = values.at (row);
            if (roomWithoutBlock)
            {
                EXPECT_TRUE (value.isEmpty()) << section.name << " / " << row;
            }
            else if (found != special.end() && found->second.first.count (row))
            {
                // Requiring the labelled key to be absent shows the value really came from the
                // bare-key fallback.
                ASSERT_EQ (labelled, all.end()) << section.name << " / " << row;
                ASSERT_NE (bare, all.end()) << section.name << " / " << row;
                EXPECT_EQ (value, bare->second);
                keysRead.insert (row);
            }
            else if (found != special.end() && found->second.second.count (row))
            {
                EXPECT_TRUE (value.isEmpty()) << section.name << " / " << row;
            }
            else
            {
                ASSERT_NE (labelled, all.end()) << section.name << " / " << row;
                EXPECT_EQ (value, labelled->second);
                EXPECT_FALSE (value.isEmpty());
                // Records the report key that was actually matched, so the final loop can find
                // report lines that no section reads.
                keysRead.insert (labelled->first);
            }
        }
    }
    // Every value line of the report is read by at least one section.
    for (const auto& [key, value] : all)
        EXPECT_TRUE (keysRead.count (key)) << "no section reads " << key;
}

TEST (ReportValues, LabelledKeyWinsEvenWhenEmpty)
{
    // The labelled key "Enek Delay" exists with an empty value, so it wins over the bare "Delay:
    // 187.5" and the row reads empty.
    ResultSection vocal { "Vocal", "Enek", juce::StringArray ("Delay") };
    const auto values = sectionValues (parseKeyValueLines ("Delay: 187.5\nEnek Delay:\n"), vocal);
    EXPECT_EQ (values.at ("Delay"), "");

    // Row " Comp Attack" joined with the label gives "Backing Voc  Comp Attack" with two spaces,
    // which matches the line and reads 9.5 once trimmed; "Comp Attack" gives a single-space key
    // and has no bare key either, so it reads empty.
    ResultSection backing { "Backing Vocals Bus", "Backing Voc", juce::StringArray (" Comp Attack", "Comp Attack") };
    const auto bv = sectionValues (parseKeyValueLines ("Backing Voc  Comp Attack: 9.5 \n"), backing);
    EXPECT_EQ (bv.at (" Comp Attack"), "9.5");
    EXPECT_EQ (bv.at ("Comp Attack"), "");
}

TEST (ReportValues, FloatValueOr)
{
    // The cases show that a leading number is read and the rest ignored ("2.6:1" gives 2.6,
    // "12dB/octave" gives 12), that an empty value falls back just like a missing key, and that
    // the sign of a negative number is kept.
    const auto values = parseKeyValueLines ("a: 116\nratio: 2.6:1\nempty:\nq: 12dB/octave\nneg: -0.6\n");
    EXPECT_FLOAT_EQ (floatValueOr (values, "a", 1.0f), 116.0f);
    EXPECT_FLOAT_EQ (floatValueOr (values, "ratio", 1.0f), 2.6f);
    EXPECT_FLOAT_EQ (floatValueOr (values, "empty", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ (floatValueOr (values, "missing", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ (floatValueOr (values, "q", 0.0f), 12.0f);
    EXPECT_FLOAT_EQ (floatValueOr (values, "neg", 0.0f), -0.6f);
}
