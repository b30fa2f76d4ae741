#include "dsp/SpectrumAnalyser.h"

#include <fftw3.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
// FFTW's planner keeps process-wide state: every plan is made or destroyed under this lock.
std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

// 10 log10 (x) for a positive, normal x, to within about 1e-6 dB: log2 of the mantissa
// from the series of atanh on [sqrt(1/2), sqrt(2)), which the compiler vectorises (the
// library's log10f does not), so a frame's 2048 levels cost little on the audio thread.
inline float powerToDb (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    int exponent = (int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float mantissa;
    std::memcpy (&mantissa, &bits, sizeof mantissa);

    const bool high = mantissa > 1.41421356f;
    mantissa = high ? 0.5f * mantissa : mantissa;
    exponent += high ? 1 : 0;

    // ln (m) = 2 atanh (t) with t = (m - 1) / (m + 1), |t| < 0.172.
    const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
    const float t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f))));
    constexpr float dbPerLn = 4.34294482f;      // 10 / ln 10
    constexpr float dbPerOctave = 3.01029996f;  // 10 log10 (2)
    return dbPerOctave * (float) exponent + dbPerLn * 2.0f * t * series;
}
} // namespace

SpectrumAnalyser::SpectrumAnalyser() = default;

SpectrumAnalyser::~SpectrumAnalyser()
{
    if (plan != nullptr)
    {
        const std::lock_guard<std::mutex> hold (fftwPlannerLock());
        fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
    }
}

void SpectrumAnalyser::reset (double newSampleRate)
{
    sampleRate = newSampleRate;

    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) frameSize)) * 0.5f;

    ring.assign ((size_t) frameSize, 0.0f);
    windowed.assign ((size_t) frameSize, 0.0f);
    fftData.assign ((size_t) frameSize * 2, 0.0f);
    smoothedDb.assign ((size_t) numBins, initialDb);
    displaySpectrum.assign ((size_t) numBins, initialDb);
    ringIndex = 0;
    spectrumReady.store (false, std::memory_order_release);

    if (plan == nullptr || plannedInput != windowed.data() || plannedOutput != fftData.data())
    {
        const std::lock_guard<std::mutex> hold (fftwPlannerLock());
        if (plan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (plan));

        // Estimated rather than measured: measuring would overwrite the buffers and take
        // long on the first plan in the process.
        plan = fftwf_plan_dft_r2c_1d (frameSize, windowed.data(), reinterpret_cast<fftwf_complex*> (fftData.data()),
                                      FFTW_ESTIMATE);
        plannedInput = windowed.data();
        plannedOutput = fftData.data();
    }
}

void SpectrumAnalyser::push (float sample) noexcept
{
    if (plan == nullptr)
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
    if (plan == nullptr)
        return;

    for (size_t i = 0; i < (size_t) frameSize; ++i)
        windowed[i] = window[i] * ring[i];

    fftwf_execute (static_cast<fftwf_plan> (plan));

    // 20 log10 (|X| / 2048) = 10 log10 (|X|^2) - 20 log10 (2048); a magnitude at or below
    // 1e-10 (and a NaN) reads as the floor.
    constexpr float scaleDb = 66.2266007f; // 20 log10 (2048)
    constexpr float floorPower = 4.194304e-14f; // (1e-10 x 2048)^2
    const float* spectrum = fftData.data();
    float* smoothed = smoothedDb.data();
    for (int i = 0; i < numBins; ++i)
    {
        const float re = spectrum[2 * i];
        const float im = spectrum[2 * i + 1];
        const float power = re * re + im * im;
        const float level = power > floorPower ? powerToDb (power) - scaleDb : floorDb;
        smoothed[i] = 0.8f * smoothed[i] + 0.2f * level;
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
