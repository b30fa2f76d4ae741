#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Loads the built "Quillon Plugin.vst3" through JUCE's VST3 host, as a DAW would.
namespace host
{
juce::File bundle();
juce::PluginDescription describe();
std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 48000.0, int blockSize = 512);

// Our parameters as the host lists them: JUCE's VST3 client appends its own bypass.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin);

// The plug-in's own state block inside the hosted instance's state, and the way back in.
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin);
void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component);

// The component state unwrapped to our PARAMETERS tree, or null.
std::unique_ptr<juce::XmlElement> savedParameterTree (juce::AudioPluginInstance& plugin);

// Selects a role as a restored project does: the default song and the role's report
// section stored in the state; "" leaves the role at none.
void selectRole (juce::AudioPluginInstance& plugin, const juce::String& section);

// Runs blocks of noise through the main bus as a host would and compares each output
// block with its input.
struct NoiseRun
{
    double maxDifference = 0.0; // largest |output - input| over the run
    int nonFinite = 0;          // NaN or infinite output samples
};
NoiseRun processNoise (juce::AudioPluginInstance& plugin, int blocks, int blockSize, float amplitude, uint32_t seed);

// The report sections by name, after "" (no role): fourteen strips, seven rooms, the master.
const juce::StringArray& roleNames();
} // namespace host
