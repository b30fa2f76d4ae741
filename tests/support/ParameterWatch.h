#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Counts what the given parameters tell their listeners (what a host hears of them) while it
// lives. Message thread only.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (const juce::Array<juce::AudioProcessorParameter*>& watched)
        : parameters (watched.begin(), watched.end())
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    ~ParameterWatch() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    ParameterWatch (const ParameterWatch&) = delete;
    ParameterWatch& operator= (const ParameterWatch&) = delete;

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    std::vector<juce::AudioProcessorParameter*> parameters;
    int changes = 0;
    int gestures = 0;
};
