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

// 10 log10 (x) for a positive, normal x, to within about 1e-6 dB: the exponent from the
// bits, taken so that the mantissa lies in [sqrt(1/2), sqrt(2)), and the mantissa's log from
// the series of atanh. Branch-free integer and float arithmetic, so the compiler runs a
// frame's 2048 levels on vectors (the library's log10f is called one value at a time).
inline float powerToDb (float x) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    constexpr int32_t sqrtHalfBits = 0x3f3504f3; // sqrt (1/2)
    const int32_t exponent = (bits - sqrtHalfBits) >> 23;
    const int32_t mantissaBits = bits - (int32_t) ((uint32_t) exponent << 23);
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);

    // ln (m) = 2 atanh (t) with t = (m - 1) / (m + 1), |t| < 0.172.
    const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
    const float t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f))));
    constexpr float dbPerLn = 4.34294482f;      // 10 / ln 10
    constexpr float dbPerOctave = 3.01029996f;  // 10 log10 (2)
    return dbPerOctave * (float) exponent + dbPerLn * 2.0f * t * series;
}

// condition ? a : b without a branch (a and b are both finite).
inline float choose (bool condition, float a, float b) noexcept
{
    int32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof bitsA);
    std::memcpy (&bitsB, &b, sizeof bitsB);
    const int32_t mask = -(int32_t) condition;
    const int32_t bits = (bitsA & mask) | (bitsB & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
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

    // Sized once; a later reset keeps the storage, and with it the plan.
    windowed.resize ((size_t) frameSize);
    fftData.resize ((size_t) frameSize * 2);
    if (plan == nullptr || plannedInput != windowed.data() || plannedOutput != fftData.data())
    {
        const std::lock_guard<std::mutex> hold (fftwPlannerLock());
        if (plan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (plan));

        // Measured: the fastest plan for this machine, found once per process (later plans
        // reuse what the planner learnt). Measuring overwrites the buffers, cleared below.
        plan = fftwf_plan_dft_r2c_1d (frameSize, windowed.data(), reinterpret_cast<fftwf_complex*> (fftData.data()),
                                      FFTW_MEASURE);
        plannedInput = windowed.data();
        plannedOutput = fftData.data();
    }

    ring.assign ((size_t) frameSize, 0.0f);
    std::fill (windowed.begin(), windowed.end(), 0.0f);
    std::fill (fftData.begin(), fftData.end(), 0.0f);
    smoothedDb.assign ((size_t) numBins, initialDb);
    displaySpectrum.assign ((size_t) numBins, initialDb);
    ringIndex = 0;
    spectrumReady.store (false, std::memory_order_release);
}

void SpectrumAnalyser::push (float sample) noexcept
{
    if (plan == nullptr)
        return;

    // The frame is windowed as it arrives, so the block completing it only transforms:
    // the new sample at its place, and the older sample at the same place in the first half,
    // which the previous frame had windowed for its second half.
    const auto i = (size_t) ringIndex;
    ring[i] = sample;
    windowed[i] = window[i] * sample;
    if (i >= (size_t) numBins)
        windowed[i - numBins] = window[i - numBins] * ring[i - numBins];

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
        // Both sides computed and one chosen by a bit mask, so the loop runs on vectors.
        const float db = powerToDb (power) - scaleDb;
        const float level = choose (power > floorPower, db, floorDb);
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
