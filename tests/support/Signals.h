#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Signal generators and measures shared by every DSP test.
namespace signals
{
// Generators fill every channel of the buffer from sample 0.
void sine (juce::AudioBuffer<float>& buffer, double frequencyHz, double sampleRate, float amplitude = 1.0f,
           double startPhase = 0.0);
void square (juce::AudioBuffer<float>& buffer, double frequencyHz, double sampleRate, float amplitude = 1.0f);
void dc (juce::AudioBuffer<float>& buffer, float value);
void impulse (juce::AudioBuffer<float>& buffer, int position = 0, float value = 1.0f);
void noise (juce::AudioBuffer<float>& buffer, float amplitude = 1.0f, uint32_t seed = 1);
void silence (juce::AudioBuffer<float>& buffer);

// Drum-like material: a hit every intervalSamples from sample 0, each a click, a decaying
// 60 Hz body and a short noise burst (peak about 0.9).
void drumHits (juce::AudioBuffer<float>& buffer, double sampleRate, int intervalSamples, uint32_t seed = 1);

juce::AudioBuffer<float> makeBuffer (int channels, int samples);

// Measures over [start, start + length) of one channel; length -1 means to the end.
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
double peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
double toDb (double gain);

// Gain (dB) of a stationary response at a frequency: correlates the channel with a
// sine and cosine at that frequency over [start, start + length).
double levelAtFrequencyDb (const juce::AudioBuffer<float>& buffer, int channel, double frequencyHz,
                           double sampleRate, int start = 0, int length = -1);

// First sample index whose magnitude exceeds threshold, or -1.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel, float threshold = 0.0f);

// Largest |a - b| over all channels of two buffers of the same shape, from sample start on.
double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0);

// Count of NaN, infinite or subnormal samples over all channels.
int countNonFinite (const juce::AudioBuffer<float>& buffer);
int countSubnormal (const juce::AudioBuffer<float>& buffer);

// Runs process over buffer in blocks of blockSize samples, on sub-buffers that refer to
// the same memory (as a host's block loop would).
template <typename Process>
void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process (block);
    }
}
} // namespace signals
