#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built "Quillon Plugin.vst3" through JUCE's VST3 host, as a DAW would.
namespace host
{
juce::File bundle();
juce::PluginDescription describe();
std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 48000.0, int blockSize = 512);
} // namespace host
