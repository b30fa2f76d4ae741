#pragma once

#include "dsp/IirStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// A filter band of a channel strip: either a resonant peak (Q 5, the kick's sub band),
// run by the strip after setPeakGain, or a second-order high-pass whose saturated output
// is added back as an exciter (processExcite).
class EnhancerBand
{
public:
    // drive matters only to the exciter; the peak band leaves it at 1.
    EnhancerBand (float frequencyHz, float drive = 1.0f);

    // Message thread, while no block runs: sizes the filter and the work buffer.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Peak of gainDb at frequencyHz, Q 5. Allocates nothing.
    void setPeakGain (float gainDb) noexcept;

    // High-pass at frequencyHz, Q 1/sqrt(2). Allocates nothing.
    void updateHighPass() noexcept;

    // Adds (shaped high band - plain high band) x clamp(amount / 3, 0, 1) to the buffer.
    void processExcite (juce::AudioBuffer<float>& buffer, float amount) noexcept;

    IirStage stage;
    double sampleRate = 44100.0;
    float frequencyHz;
    float drive;
    juce::AudioBuffer<float> workBuffer;

private:
    float safeFrequency() const noexcept;
};
