/*
 * Turns report text into a map from key to value text and lets a section pick its rows from that
 * map; floatValueOr then reads one value as a number, with a fallback.
 */
#include "core/ReportValues.h"

ReportValues parseKeyValueLines (const juce::String& text)
{
    ReportValues values;
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        // Only the first colon splits the line, so "ratio: 2.6:1" keeps "2.6:1" as its value.
        const int colon = line.indexOfChar (':');
        if (line.isEmpty() || colon < 0)
            continue;
        values[line.substring (0, colon).trim()] = line.substring (colon + 1).trim();
    }
    return values;
}

ReportValues sectionValues (const ReportValues& all, const ResultSection& section)
{
    ReportValues result;
    for (const auto& row : section.rows)
    {
        // For example, label "Comp" with row "Attack" looks up "Comp Attack" first and only then
        // "Attack".
        if (const auto labelled = all.find (section.label + " " + row); labelled != all.end())
            result[row] = labelled->second;
        else if (const auto bare = all.find (row); bare != all.end())
            result[row] = bare->second;
        else
            result[row] = juce::String();
    }
    return result;
}

float floatValueOr (const ReportValues& values, const juce::String& key, float fallback)
{
    const auto it = values.find (key);
    if (it == values.end() || it->second.isEmpty())
        return fallback;
    return (float) it->second.getDoubleValue();
}
