#pragma once

// The average of all channels at one sample; a buffer without channels averages to 0.
inline float channelAverage (const float* const* channels, int numChannels, int sample) noexcept
{
    float sum = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        sum += channels[c][sample];

    return sum / (float) (numChannels > 1 ? numChannels : 1);
}
