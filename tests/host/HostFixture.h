#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built "Quillon Plugin.vst3" through JUCE's VST3 host, as a DAW would.
namespace host
{
juce::File bundle();
juce::PluginDescription describe();
std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 48000.0, int blockSize = 512);

// The plug-in's own state block inside the hosted instance's state (JUCE's VST3 host
// wraps it, base64-encoded, in the IComponent child of its own XML).
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin);

// Hands the plug-in a state block of ours, as a DAW does when it opens a project.
void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block);
} // namespace host
