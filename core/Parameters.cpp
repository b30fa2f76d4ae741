#include "core/PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout QuillonPluginAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    return layout;
}
