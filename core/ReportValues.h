#pragma once

#include "core/Descriptors.h"

#include <juce_core/juce_core.h>

#include <map>

// Report key (or a section's row name) -> value text, ordered by code point.
using ReportValues = std::map<juce::String, juce::String>;

// Every "key: value" line of a report; lines without a colon are skipped and a later
// line wins over an earlier one with the same key.
ReportValues parseKeyValueLines (const juce::String& text);

// One entry per row of the section: the value under "label row", else under the bare
// row, else the empty text. A labelled key that is present wins even when it is empty.
ReportValues sectionValues (const ReportValues& all, const ResultSection& section);

// The number a reader takes from a value text (its leading number, so "2.6:1" reads as
// 2.6), or fallback when the key is absent or its text is empty.
float floatValueOr (const ReportValues& values, const juce::String& key, float fallback);
