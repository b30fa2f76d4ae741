#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Listens to every block and publishes the detected key (-1 none, 0..11 major,
// 12..23 minor).
class KeyDetector
{
public:
    KeyDetector();

    void prepare (double sampleRate);
    void process (const juce::AudioBuffer<float>& buffer);

    // Message thread: shows no key at once; the audio thread clears its history at the
    // start of its next block.
    void requestReset();

    std::atomic<int> detectedKey { -1 };
    std::atomic<bool> signalPresent { false };
    std::atomic<int> keyFrameCount { 0 };
    std::atomic<bool> resetRequested { false };

private:
    double sampleRate = 44100.0;
};
