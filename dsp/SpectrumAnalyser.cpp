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
    const std::lock_guard<std::mutex> hold (fftwPlannerLock());
    destroyPlans();
}

void SpectrumAnalyser::destroyPlans() noexcept
{
    for (void** p : { &columnPlan, &rowPlan })
    {
        if (*p != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (*p));
        *p = nullptr;
    }
}

void SpectrumAnalyser::reset (double newSampleRate)
{
    sampleRate = newSampleRate;

    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) frameSize)) * 0.5f;

    // W^(n2 k1) of the 4096-point transform, for the rows the column transforms give.
    twiddles.resize ((size_t) (transformedRows * columns * 2));
    for (int k1 = 0; k1 < transformedRows; ++k1)
        for (int n2 = 0; n2 < columns; ++n2)
        {
            const double angle = -juce::MathConstants<double>::twoPi * (double) (n2 * k1) / frameSize;
            twiddles[(size_t) (2 * (k1 * columns + n2))] = (float) std::cos (angle);
            twiddles[(size_t) (2 * (k1 * columns + n2) + 1)] = (float) std::sin (angle);
        }

    // Sized once; a later reset keeps the storage, and with it the plans.
    windowed.resize ((size_t) frameSize * 2);
    fftData.resize ((size_t) frameSize * 2);
    columnOutput.resize ((size_t) (columns * columnStride * 2));
    if (columnPlan == nullptr || plannedFrames != windowed.data() || plannedRows != fftData.data())
    {
        const std::lock_guard<std::mutex> hold (fftwPlannerLock());
        destroyPlans();

        // Measured: the fastest plans for this machine, found once per process (later plans
        // reuse what the planner learnt). Measuring overwrites the buffers, cleared below.
        // Plans that buffer or copy their data allocate as they run: they are left out.
        // The columns are read where they lie in the frame, 64 samples apart, columnsPerStep
        // at a time, into columnOutput; then rowsPerStep rows of fftData in place.
        constexpr unsigned runFlags = FFTW_MEASURE | FFTW_NO_BUFFERING | FFTW_NO_INDIRECT_OP;
        const int n[] { columns };
        auto* rows = reinterpret_cast<fftwf_complex*> (fftData.data());
        columnPlan = fftwf_plan_many_dft_r2c (1, n, columnsPerStep, windowed.data(), nullptr, columns, 1,
                                              reinterpret_cast<fftwf_complex*> (columnOutput.data()), nullptr, 1,
                                              columnStride, runFlags);
        rowPlan = fftwf_plan_many_dft (1, n, rowsPerStep, rows, nullptr, 1, columns, rows, nullptr, 1, columns,
                                       FFTW_FORWARD, runFlags);
        plannedFrames = windowed.data();
        plannedRows = fftData.data();
    }

    ring.assign ((size_t) frameSize, 0.0f);
    std::fill (windowed.begin(), windowed.end(), 0.0f);
    std::fill (fftData.begin(), fftData.end(), 0.0f);
    std::fill (columnOutput.begin(), columnOutput.end(), 0.0f);
    smoothedDb.assign ((size_t) numBins, initialDb);
    displaySpectrum.assign ((size_t) numBins, initialDb);
    ringIndex = 0;
    frameBuffer = 0;
    sinceFrame = -1;
    spectrumReady.store (false, std::memory_order_release);
}

void SpectrumAnalyser::push (float sample) noexcept
{
    if (columnPlan == nullptr)
        return;

    // The frame is windowed as it arrives: the new sample at its place, and the older
    // sample at the same place in the first half, which the previous frame had windowed for
    // its second half. Frames alternate between the two halves of windowed, so a completed
    // frame stays whole while the next one fills.
    const auto i = (size_t) ringIndex;
    float* frame = windowed.data() + (size_t) frameBuffer * frameSize;
    ring[i] = sample;
    frame[i] = window[i] * sample;
    if (i >= (size_t) numBins)
        frame[i - numBins] = window[i - numBins] * ring[i - numBins];

    if (sinceFrame >= 0 && ++sinceFrame % sliceSpacing == 0)
        runStep (sinceFrame / sliceSpacing - 1);

    if (++ringIndex < frameSize)
        return;

    // The last frame's steps ended within the hop (publishDelay < numBins).
    transformedBuffer = frameBuffer;
    frameBuffer ^= 1;
    sinceFrame = 0;

    // Half overlap: the newest half becomes the start of the next frame.
    std::copy (ring.begin() + numBins, ring.end(), ring.begin());
    ringIndex = numBins;
}

// The 4096-point transform of the frame, X[k1 + 64 k2] with x[64 n1 + n2], in steps:
//   columns: for each n2, the real 64-point transform over n1, giving rows k1 = 0..32;
//   rows:    each row times W^(n2 k1), then the 64-point transform over n2, giving k2.
// Bins with k1 > 32 are the mirror images of computed ones (a real frame's spectrum is
// conjugate symmetric). Then the levels, a slice of bins per step, and the hand-over.
void SpectrumAnalyser::runStep (int step) noexcept
{
    auto* rows = reinterpret_cast<fftwf_complex*> (fftData.data());
    if (step < columnSteps)
    {
        // Column n2 holds x[64 n1 + n2] for n1 = 0..63; its transform lands at n2 x columnStride.
        float* frame = windowed.data() + (size_t) transformedBuffer * frameSize;
        const int first = step * columnsPerStep;
        fftwf_execute_dft_r2c (static_cast<fftwf_plan> (columnPlan), frame + first,
                               reinterpret_cast<fftwf_complex*> (columnOutput.data()) + first * columnStride);
        return;
    }

    step -= columnSteps;
    if (step < rowSteps)
    {
        // Row k1 gathers every column's k1-th value, each times W^(n2 k1).
        const int firstRow = step * rowsPerStep;
        for (int k1 = firstRow; k1 < firstRow + rowsPerStep; ++k1)
        {
            float* row = fftData.data() + 2 * k1 * columns;
            const float* w = twiddles.data() + 2 * k1 * columns;
            for (int n2 = 0; n2 < columns; ++n2)
            {
                const float* y = columnOutput.data() + 2 * (n2 * columnStride + k1);
                row[2 * n2] = y[0] * w[2 * n2] - y[1] * w[2 * n2 + 1];
                row[2 * n2 + 1] = y[0] * w[2 * n2 + 1] + y[1] * w[2 * n2];
            }
        }
        fftwf_execute_dft (static_cast<fftwf_plan> (rowPlan), rows + firstRow * columns, rows + firstRow * columns);
        return;
    }

    step -= rowSteps;
    constexpr int halfRowsPerSlice = columns / levelSlices; // of the 64 half rows
    smoothLevels (step * halfRowsPerSlice, (step + 1) * halfRowsPerSlice);
    if (step == levelSlices - 1)
    {
        publish();
        sinceFrame = -1;
    }
}

void SpectrumAnalyser::smoothLevels (int firstHalfRow, int endHalfRow) noexcept
{
    // Bins 0..2047 read 64 half rows of 32 values: the first halves of rows 0..32 give
    // bin k1 + 64 k2, and the second halves of rows 1..31 the mirrored bins
    // (64 - k1) + 64 (63 - k2). A half row's levels are worked out together, then placed.
    constexpr int half = columns / 2;
    constexpr float scaleDb = 66.2266007f;      // 20 log10 (2048)
    constexpr float floorPower = 4.194304e-14f; // (1e-10 x 2048)^2
    float* smoothed = smoothedDb.data();
    for (int h = firstHalfRow; h < endHalfRow; ++h)
    {
        const bool mirrored = h >= transformedRows;
        const int row = mirrored ? h - transformedRows + 1 : h;
        const float* values = fftData.data() + 2 * (row * columns + (mirrored ? half : 0));

        // 20 log10 (|X| / 2048) = 10 log10 (|X|^2) - 20 log10 (2048); a magnitude at or
        // below 1e-10 (and a NaN) reads as the floor. Both sides are computed and one chosen
        // by a bit mask, so the loop runs on vectors.
        float levels[half];
        for (int j = 0; j < half; ++j)
        {
            const float re = values[2 * j];
            const float im = values[2 * j + 1];
            const float power = re * re + im * im;
            levels[j] = choose (power > floorPower, powerToDb (power) - scaleDb, floorDb);
        }

        for (int j = 0; j < half; ++j)
        {
            const int bin = mirrored ? (columns - row) + columns * (columns - 1 - (half + j)) : row + columns * j;
            smoothed[bin] = 0.8f * smoothed[bin] + 0.2f * levels[j];
        }
    }
}

void SpectrumAnalyser::publish() noexcept
{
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
