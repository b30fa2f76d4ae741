/*
 * Echoes the average of all channels through two equal lines that feed each other, so repeats
 * alternate between the left and right outputs. Input enters only the left line. What the right
 * line returns is fed back into the left, and the left's return goes into the right, each pass
 * scaled by feedback. prepare builds both lines and sets the delay before process adds the two
 * taps to the first two channels.
 */
#include "dsp/PingPongEcho.h"

#include "dsp/ChannelAverage.h"
#include "dsp/MonoEcho.h"

void PingPongEcho::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto length = (size_t) echoLineLength (sampleRate);
    lineLeft.assign (length, 0.0f); // each keeps its storage when large enough
    lineRight.assign (length, 0.0f);
    writeIndex = 0;
    updateDelay();
}

void PingPongEcho::updateDelay() noexcept
{
    if (lineLeft.empty())
        return;

    delaySamples = echoDelaySamples (delayMs, sampleRate, (int) lineLeft.size());
}

void PingPongEcho::process (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    // Nothing runs for a level below 0.001 or NaN, before prepare, or when the two lines differ in
    // length.
    if (! (level >= 0.001f) || lineLeft.empty() || lineRight.size() != lineLeft.size())
        return;

    const auto length = (int32_t) lineLeft.size();
    const int channels = buffer.getNumChannels();
    float* const* samples = buffer.getArrayOfWritePointers();

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float in = channelAverage (samples, channels, n);
        // Both lines share one index, so their taps stay aligned delaySamples behind the write
        // position.
        const auto readIndex = (size_t) ((writeIndex + length - delaySamples) % length);
        const float left = lineLeft[readIndex];
        const float right = lineRight[readIndex];

        // Example with delay d: an impulse comes out left after d, right after 2d scaled by
        // feedback, then left again after 3d scaled by feedback squared.
        lineLeft[(size_t) writeIndex] = in + right * feedback;
        lineRight[(size_t) writeIndex] = left * feedback;
        writeIndex = (writeIndex + 1) % length;

        // A mono buffer receives the mean of both taps; channels past the second get no echo.
        if (channels == 1)
        {
            samples[0][n] += (left + right) * 0.5f * level;
        }
        else if (channels >= 2)
        {
            samples[0][n] += left * level;
            samples[1][n] += right * level;
        }
    }
}
