#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Smoothed 2048-bin magnitude spectrum (dB) of a mono feed, in frames of 4096 samples with
// a hop of 2048. Bin i stands for i x sampleRate / 4096.
//
// Hand-over to the message thread: the audio thread writes displaySpectrum only while
// spectrumReady is false and then sets it (release); the reader copies only while it finds
// it true (acquire) and clears it afterwards (release). Neither side touches the copy while
// the other may, and no lock is taken.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int frameSize = 1 << fftOrder; // 4096
    static constexpr int numBins = frameSize / 2;   // 2048
    static constexpr float initialDb = -100.0f;
    static constexpr float floorDb = -120.0f;

    SpectrumAnalyser();

    // Message thread, while no block runs: sizes and clears every buffer for the rate.
    void reset (double newSampleRate);

    // Audio thread: one sample of the feed; runs processFrame every 2048 samples once the
    // first 4096 have arrived. Does nothing before the first reset.
    void push (float sample) noexcept;

    // Audio thread: windows and transforms the ring, smooths the levels, publishes them.
    void processFrame() noexcept;

    // Message thread: when a frame waits, copies its numBins values to destination, frees
    // the hand-over for the next frame and returns true; otherwise returns false.
    bool takeSpectrum (float* destination) noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window;
    std::vector<float> ring;
    std::vector<float> fftData;
    std::vector<float> smoothedDb;
    std::vector<float> displaySpectrum;
    int32_t ringIndex = 0;
    double sampleRate = 44100.0;
    std::atomic<bool> spectrumReady { false };
};
