#pragma once

#include "core/PluginProcessor.h"

#include <vector>

// Every role a track can play, selected the way the editor selects one: the default
// song's report is calculated and the role's section chosen, so the processing object
// runs with real report settings.
namespace roles
{
// "" (no role), then every report section by name: fourteen strips, seven rooms, the master.
std::vector<juce::String> all();

// Selects the named section's role and applies its report values; "" leaves the role at none.
void select (QuillonPluginAudioProcessor& processor, const juce::String& section);

// A readable name for test messages.
juce::String describe (const juce::String& section);
} // namespace roles
