#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The rooms' reverb: eight parallel damped combs and four series all-passes per channel
// with smoothed damping, feedback and gains, sample for sample the algorithm of JUCE's
// juce::Reverb, whose parameters it takes. Its lines wrap their positions by comparison
// rather than by a division every sample and line, the larger part of that class's cost;
// every output sample is the same to the bit.
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb();

    // Message thread (or while no block runs): new targets for the smoothed values.
    void setParameters (const Parameters& newParameters);

    // Message thread: sizes and clears the lines for the rate, resets the smoothing.
    void setSampleRate (double sampleRate);

    void processMono (float* samples, int numSamples) noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numChannels = 2;

    struct Line
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f; // the combs' damping state

        void setSize (int size);

        float comb (float input, float damp, float feedbackLevel) noexcept
        {
            const float output = buffer[(size_t) index];
            last = (output * (1.0f - damp)) + (last * damp);
            JUCE_UNDENORMALISE (last);

            float temp = input + (last * feedbackLevel);
            JUCE_UNDENORMALISE (temp);
            buffer[(size_t) index] = temp;
            advance();
            return output;
        }

        float allPass (float input) noexcept
        {
            const float bufferedValue = buffer[(size_t) index];
            float temp = input + (bufferedValue * 0.5f);
            JUCE_UNDENORMALISE (temp);
            buffer[(size_t) index] = temp;
            advance();
            return bufferedValue - input;
        }

        void advance() noexcept
        {
            if (++index == (int) buffer.size())
                index = 0;
        }
    };

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Line, numCombs>, numChannels> combs;
    std::array<std::array<Line, numAllPasses>, numChannels> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
