#include "dsp/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

SpectrumAnalyser::SpectrumAnalyser() = default;

void SpectrumAnalyser::reset (double newSampleRate)
{
    sampleRate = newSampleRate;

    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) frameSize)) * 0.5f;

    ring.assign ((size_t) frameSize, 0.0f);
    fftData.assign ((size_t) frameSize * 2, 0.0f);
    smoothedDb.assign ((size_t) numBins, initialDb);
    displaySpectrum.assign ((size_t) numBins, initialDb);
    ringIndex = 0;
    spectrumReady.store (false, std::memory_order_release);
}

void SpectrumAnalyser::push (float sample) noexcept
{
    if (ring.size() != (size_t) frameSize)
        return;

    ring[(size_t) ringIndex] = sample;

    if (++ringIndex < frameSize)
        return;

    processFrame();

    // Half overlap: the newest half becomes the start of the next frame.
    std::copy (ring.begin() + numBins, ring.end(), ring.begin());
    ringIndex = numBins;
}

void SpectrumAnalyser::processFrame() noexcept
{
    if (ring.size() != (size_t) frameSize)
        return;

    for (size_t i = 0; i < (size_t) frameSize; ++i)
        fftData[i] = window[i] * ring[i];

    std::fill (fftData.begin() + frameSize, fftData.end(), 0.0f);
    fft.performRealOnlyForwardTransform (fftData.data(), false);

    for (size_t i = 0; i < (size_t) numBins; ++i)
    {
        const float re = fftData[2 * i];
        const float im = fftData[2 * i + 1];
        const float magnitude = std::sqrt (re * re + im * im) / (float) numBins;
        const float level = magnitude > 1.0e-10f ? 20.0f * std::log10 (magnitude) : floorDb;
        smoothedDb[i] = 0.8f * smoothedDb[i] + 0.2f * level;
    }

    // Acquire pairs with the reader's release after its copy: only then is the copy free.
    if (! spectrumReady.load (std::memory_order_acquire))
    {
        std::copy (smoothedDb.begin(), smoothedDb.end(), displaySpectrum.begin());
        spectrumReady.store (true, std::memory_order_release);
    }
}

bool SpectrumAnalyser::takeSpectrum (float* destination) noexcept
{
    if (! spectrumReady.load (std::memory_order_acquire))
        return false;

    std::copy (displaySpectrum.begin(), displaySpectrum.end(), destination);
    spectrumReady.store (false, std::memory_order_release);
    return true;
}
