/*
 * Implements the room reverb's processing. The constructor sets default parameters and then sizes
 * the lines for 44.1 kHz. setParameters turns the parameters into an input gain and targets for
 * five smoothed values. setSampleRate scales the line tunings to the rate, clears the lines and
 * restarts the smoothing. Each processed sample sums the parallel combs, runs the sum through the
 * all-passes in series, then mixes it with the dry input using the smoothed gains.
 */
#include "dsp/RoomReverb.h"

RoomReverb::RoomReverb()
{
    // Targets are set before setSampleRate, whose SmoothedValue resets make the current values
    // jump to those targets, so the first block does not ramp up from zero.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::Line::setSize (int size)
{
    // At least one place, so the position always has somewhere to wrap to.
    const auto places = (size_t) juce::jmax (1, size);
    // The position is kept when the length is unchanged and returned to 0 when the length changes,
    // so it always stays inside the new buffer.
    if (places != buffer.size())
        index = 0;
    buffer.assign (places, 0.0f);
    last = 0.0f;
}

void RoomReverb::setParameters (const Parameters& newParameters)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    // With width 1 and wetLevel 1, wetGain1 is 3 and wetGain2 is 0, so neither channel's echoes
    // leak into the other.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    // Freezing stops new input and sets feedback to 1 with no damping, so the lines go on
    // circulating what they already hold.
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    damping.setTargetValue (frozen ? 0.0f : parameters.damping * dampScaleFactor);
    // Feedback rises from 0.7 with room size; a room size of 0.5 gives 0.5 x 0.28 + 0.7 = 0.84.
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * roomScaleFactor + roomOffset);
}

void RoomReverb::setSampleRate (double sampleRate)
{
    // Line lengths at 44.1 kHz; the right channel's are a little longer.
    static constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Integer division truncates: at 48 kHz the first comb gets 48000 x 1116 / 44100 = 1214
        // places. A rate low enough to give 0 still gets one place from setSize.
        combs[0][(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        combs[1][(size_t) i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[1][(size_t) i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void RoomReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    auto& combsL = combs[0];
    auto& combsR = combs[1];
    auto& allPassesL = allPasses[0];
    auto& allPassesR = allPasses[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels feed the same mono input; the two sides differ only in their line lengths.
        const float input = (left[i] + right[i]) * gain;
        float outL = 0, outR = 0;

        const float damp = damping.getNextValue();
        const float feedbackLevel = feedback.getNextValue();

        // The combs in parallel, each channel's summed in order.
        for (int j = 0; j < numCombs; ++j)
        {
            outL += combsL[(size_t) j].comb (input, damp, feedbackLevel);
            outR += combsR[(size_t) j].comb (input, damp, feedbackLevel);
        }

        // The all-passes in series.
        for (int j = 0; j < numAllPasses; ++j)
        {
            outL = allPassesL[(size_t) j].allPass (outL);
            outR = allPassesR[(size_t) j].allPass (outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();

        // wetGain2 mixes each side's reverb into the opposite channel.
        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
}

void RoomReverb::processMono (float* samples, int numSamples) noexcept
{
    auto& combsL = combs[0];
    auto& allPassesL = allPasses[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i] * gain;
        float output = 0;

        const float damp = damping.getNextValue();
        const float feedbackLevel = feedback.getNextValue();

        for (int j = 0; j < numCombs; ++j)
            output += combsL[(size_t) j].comb (input, damp, feedbackLevel);

        for (int j = 0; j < numAllPasses; ++j)
            output = allPassesL[(size_t) j].allPass (output);

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();

        // Mono runs only the left lines and never reads wetGain2, so that gain's smoothing does
        // not advance here.
        samples[i] = output * wet1 + samples[i] * dry;
    }
}
