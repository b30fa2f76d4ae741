#pragma once

#include "core/PluginProcessor.h"

// The processor's state block as a host saves it, and handed back as a host restores it.
inline juce::MemoryBlock stateOf (QuillonPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restore (QuillonPluginAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
