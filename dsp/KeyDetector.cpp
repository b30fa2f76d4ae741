#include "dsp/KeyDetector.h"

KeyDetector::KeyDetector() = default;

void KeyDetector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
}

void KeyDetector::process (const juce::AudioBuffer<float>&)
{
    if (resetRequested.exchange (false))
        keyFrameCount.store (0);
}

void KeyDetector::requestReset()
{
    detectedKey.store (-1);
    signalPresent.store (false);
    resetRequested.store (true);
}
