/*
 * Delays the average of all channels in one circular line of 2.5 s, then adds the delayed signal,
 * scaled by level, to every channel and feeds it back into the line. prepare builds the silent
 * line for the rate and must come before process. After delayMs changes, updateDelay turns it into
 * delaySamples.
 */
#include "dsp/MonoEcho.h"

#include "dsp/ChannelAverage.h"

int echoLineLength (double sampleRate) noexcept
{
    // Example: 44100 Hz gives 110250 samples; the cast drops any fraction.
    return sampleRate > 0.0 ? (int) (sampleRate * 2.5) : 0;
}

int32_t echoDelaySamples (float delayMs, double sampleRate, int lineLength) noexcept
{
    // Example: 100 ms at 44100 Hz is 4410 samples, while 3000 ms would be 132300 and is held to
    // 110249 for a 110250-sample line.
    const float exact = delayMs * 0.001f * (float) sampleRate;

    // Written as a negated comparison so that a NaN time also falls back to one sample.
    if (! (exact >= 1.0f))
        return 1;

    return exact >= (float) (lineLength - 1) ? lineLength - 1 : (int32_t) exact;
}

void MonoEcho::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    line.assign ((size_t) echoLineLength (sampleRate), 0.0f); // keeps its storage when large enough
    writeIndex = 0;
    updateDelay();
}

void MonoEcho::updateDelay() noexcept
{
    // Before prepare the line is empty and delaySamples keeps its value.
    if (line.empty())
        return;

    delaySamples = echoDelaySamples (delayMs, sampleRate, (int) line.size());
}

void MonoEcho::process (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    // The negated test also skips a NaN level.
    if (! (level >= 0.001f) || line.empty())
        return;

    const auto length = (int32_t) line.size();
    const int channels = buffer.getNumChannels();
    float* const* samples = buffer.getArrayOfWritePointers();

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float in = channelAverage (samples, channels, n);
        // With delaySamples in 1..length-1, adding length keeps the index positive, and this reads
        // the sample written delaySamples samples ago.
        const float delayed = line[(size_t) ((writeIndex + length - delaySamples) % length)];
        // The line stores input plus the fed-back echo, so each repeat is feedback times the one
        // before.
        line[(size_t) writeIndex] = in + delayed * feedback;
        writeIndex = (writeIndex + 1) % length;

        const float wet = delayed * level;

        for (int c = 0; c < channels; ++c)
            samples[c][n] += wet;
    }
}
