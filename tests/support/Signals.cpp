/*
 * Generates test signals into caller-owned float buffers and measures them. Generators overwrite
 * every channel: sine, square, dc and noise fill the whole buffer, while impulse and silence clear
 * it first. Measurements take a start and a length, where a negative length means up to the
 * buffer's end. rms, peak and levelAtFrequencyDb read one channel, while the difference and count
 * functions scan all channels. The random generators take a seed, so a run can be repeated.
 */
#include "support/Signals.h"

#include <cmath>
#include <random>

namespace signals
{
namespace
{
int endOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // A negative length means up to the end. Otherwise the end is clamped to the buffer: with 1000
    // samples, start 900 and length 200 give an end of 1000.
    return length < 0 ? buffer.getNumSamples() : juce::jmin (buffer.getNumSamples(), start + length);
}
} // namespace

juce::AudioBuffer<float> makeBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

void sine (juce::AudioBuffer<float>& buffer, double frequencyHz, double sampleRate, float amplitude, double startPhase)
{
    // This is the phase advance per sample: 1 kHz at 48 kHz gives 2π/48, about 0.131 rad.
    const double step = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (startPhase + step * i));
}

void square (juce::AudioBuffer<float>& buffer, double frequencyHz, double sampleRate, float amplitude)
{
    // The period need not be a whole number of samples. At 1 kHz and 44.1 kHz it is 44.1, and fmod
    // keeps the high half at 22.05 samples with no drift.
    const double period = sampleRate / frequencyHz;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, std::fmod ((double) i, period) < period * 0.5 ? amplitude : -amplitude);
}

void dc (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
}

void impulse (juce::AudioBuffer<float>& buffer, int position, float value)
{
    buffer.clear();
    // An impulse is written only when position lies inside the buffer; an out-of-range position
    // leaves pure silence.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (position >= 0 && position < buffer.getNumSamples())
            buffer.setSample (ch, position, value);
}

void noise (juce::AudioBuffer<float>& buffer, float amplitude, uint32_t seed)
{
    // A fresh engine is made for each call, and it draws once per sample, channel after channel,
    // so every channel gets different noise.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * dist (rng));
}

void silence (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
}

void drumHits (juce::AudioBuffer<float>& buffer, double sampleRate, int intervalSamples, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    // A 60 Hz body decaying with an 80 ms time constant, plus a noise burst decaying with a 10 ms
    // one, both restarting every intervalSamples.
    const double bodyStep = juce::MathConstants<double>::twoPi * 60.0 / sampleRate;
    const double bodyDecay = std::exp (-1.0 / (0.08 * sampleRate));
    const double noiseDecay = std::exp (-1.0 / (0.01 * sampleRate));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // jmax turns an interval of zero or less into 1, which makes every sample a hit.
        const int sinceHit = i % juce::jmax (1, intervalSamples);
        const double body = 0.6 * std::pow (bodyDecay, sinceHit) * std::sin (bodyStep * sinceHit);
        const double burst = 0.3 * std::pow (noiseDecay, sinceHit) * dist (rng);
        // Each hit's first sample adds a 0.9 click to up to 0.3 of noise, which can reach 1.2, so
        // the value is clamped to ±1.
        const float value = (float) (body + burst) + (sinceHit == 0 ? 0.9f : 0.0f);
        // The same value goes to every channel, unlike in noise.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, juce::jlimit (-1.0f, 1.0f, value));
    }
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const int end = endOf (buffer, start, length);
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    // An empty range gives 0 rather than dividing by zero.
    return end > start ? std::sqrt (sum / (end - start)) : 0.0;
}

double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const int end = endOf (buffer, start, length);
    double result = 0.0;
    for (int i = start; i < end; ++i)
        result = std::max (result, (double) std::fabs (buffer.getSample (channel, i)));
    return result;
}

double toDb (double gain)
{
    // Silence and negative gains map to -1000 dB, a finite floor that comparisons can use.
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -1000.0;
}

double levelAtFrequencyDb (const juce::AudioBuffer<float>& buffer, int channel, double frequencyHz,
                           double sampleRate, int start, int length)
{
    const int end = endOf (buffer, start, length);
    // Correlates with a cosine and a sine at one frequency. The amplitude is 2|sum|/n, so a
    // full-scale sine over whole cycles reads about 0 dB.
    const double step = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    double re = 0.0, im = 0.0;
    for (int i = start; i < end; ++i)
    {
        re += buffer.getSample (channel, i) * std::cos (step * i);
        im += buffer.getSample (channel, i) * std::sin (step * i);
    }
    const int n = end - start;
    const double amplitude = n > 0 ? 2.0 * std::sqrt (re * re + im * im) / n : 0.0;
    return toDb (amplitude);
}

int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    // The test is strictly greater than threshold, and the function returns -1 when no sample
    // exceeds it.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::fabs (buffer.getSample (channel, i)) > threshold)
            return i;
    return -1;
}

double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start)
{
    // The jassert checks that the sizes match in debug builds only.
    jassert (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    double largest = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = juce::jmax (0, start); i < a.getNumSamples(); ++i)
            largest = std::max (largest, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
    return count;
}

int countSubnormal (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::fpclassify (buffer.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
    return count;
}
} // namespace signals
