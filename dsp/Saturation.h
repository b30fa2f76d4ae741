#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Soft-clipping waveshaper blended with the dry signal, in place. The wet share is
// clamp(amount / 3, 0, 1); amounts below 0.003 leave the buffer untouched. The curve is
// tanh(x * drive) / tanh(drive), so full scale stays at full scale; the asymmetric curve
// adds bias before shaping and subtracts the shaped bias again, so silence stays silent.
void applySaturation (juce::AudioBuffer<float>& buffer, float amount, float drive, bool asymmetric, float bias) noexcept;
