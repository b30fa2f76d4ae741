/*
 * Implements the host helpers and the test executable's entry point. The bundle is scanned with
 * JUCE's VST3 format, and its one class is instantiated. The plug-in's own state block is read out
 * of the hosted instance's state and written back in. componentState unwraps the host's XML,
 * savedParameterTree parses the block, and selectRole edits that tree and returns it through
 * setComponentState. processNoise feeds noise to the main bus and measures how far the output
 * strays from the input.
 */
#include "HostFixture.h"

#include "support/Signals.h"

#include <cmath>

#include <gtest/gtest.h>

// Last: Xlib's macros would clash with the headers above.
#include "support/XErrors.h"

namespace host
{
juce::File bundle()
{
    // The bundle path comes from a preprocessor definition.
    return juce::File (QUILLON_VST3_BUNDLE);
}

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    // With more than one class a failure is recorded, but the first class is still used.
    if (types.size() != 1)
        ADD_FAILURE() << "expected one class in " << bundle().getFullPathName() << ", found " << types.size();
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // describe() rescans the bundle on every call.
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    // The client's bypass is removed by pointer identity; every other parameter keeps the host's
    // order.
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            result.add (p);
    return result;
}

juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    // The hosted state is JUCE binary XML whose IComponent child holds the plug-in block as
    // base64; if any step fails, a failure is recorded and an empty block is returned.
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText()))
        ADD_FAILURE() << "the hosted state holds no component state";
    return component;
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    // Rebuilds a wrapper holding only the IComponent child.
    juce::XmlElement outer ("VST3PluginState");
    outer.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (outer, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

std::unique_ptr<juce::XmlElement> savedParameterTree (juce::AudioPluginInstance& plugin)
{
    const auto component = componentState (plugin);
    // The component block is itself JUCE binary XML; the result is null if it is not.
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

void selectRole (juce::AudioPluginInstance& plugin, const juce::String& section)
{
    // An empty section leaves the state untouched, so the role stays at none.
    if (section.isEmpty())
        return;
    auto tree = savedParameterTree (plugin);
    if (tree == nullptr)
        return;
    // The song attributes are written into the saved tree along with the role, so every parameter
    // keeps its saved value.
    tree->setAttribute ("songTempo", 120.0);
    tree->setAttribute ("songTuning", 440);
    tree->setAttribute ("songKeyRoot", 9);
    tree->setAttribute ("songKeyMajor", 0);
    tree->setAttribute ("activeTrackType", section);
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (*tree, component);
    setComponentState (plugin, component);
}

NoiseRun processNoise (juce::AudioPluginInstance& plugin, int blocks, int blockSize, float amplitude, uint32_t seed)
{
    // The buffer is as wide as the wider side, so sidechain channels exist and stay silent: they
    // are cleared each block and get no noise.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize), input;
    juce::MidiBuffer midi;
    NoiseRun run;
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        // A view over the first two channels, the main bus; it needs at least two channels.
        juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, blockSize);
        signals::noise (main, amplitude, seed + (uint32_t) block);
        // The input is copied first because processBlock overwrites the buffer in place.
        input.makeCopyOf (buffer, true);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float out = buffer.getSample (ch, i);
                // Only the main pair is checked; non-finite samples are counted and left out of
                // the difference.
                if (! std::isfinite (out))
                    ++run.nonFinite;
                else
                    run.maxDifference = std::max (run.maxDifference, (double) std::abs (out - input.getSample (ch, i)));
            }
    }
    return run;
}

const juce::StringArray& roleNames()
{
    // The empty first entry stands for no role; the static array keeps the returned reference
    // valid.
    static const juce::StringArray names {
        "", "Vocal", "Backing Vocals Bus", "Bass", "Instrument Bus", "Melody Bus", "Drum Bus", "Kick", "Snare",
        "Hihat", "Tom 1", "Tom 2", "Tom 3", "Tom 4", "Overhead", "Vocal Room", "Backing Vocal Room", "Snare Room",
        "Tom Room", "Instrument Room", "Melody Room", "Drum Room", "Master"
    };
    return names;
}
} // namespace host

int main (int argc, char** argv)
{
    installXErrorHandler();   // the editor tests open windows
    ::testing::InitGoogleTest (&argc, argv);
    // The JUCE GUI initialiser lives for the whole run, so every test has a message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
