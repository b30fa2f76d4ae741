#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Smoothed 2048-bin magnitude spectrum (dB) of a mono feed, in frames of 4096 samples with
// a hop of 2048. Bin i stands for i x sampleRate / 4096.
//
// Hand-over to the message thread: the audio thread writes displaySpectrum only while
// spectrumReady is false and then sets it (release); the reader copies only while it finds
// it true (acquire) and clears it afterwards (release). Neither side touches the copy while
// the other may, and no lock is taken.
//
// The transform is FFTW's, planned by reset on the message thread (the planner is not
// thread-safe, so every plan in the process is made under one mutex) on buffers aligned
// for its vector code; the audio thread only executes the plans, which neither allocate
// nor lock.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int frameSize = 1 << fftOrder; // 4096
    static constexpr int numBins = frameSize / 2;   // 2048
    static constexpr float initialDb = -100.0f;
    static constexpr float floorDb = -120.0f;

    SpectrumAnalyser();
    ~SpectrumAnalyser();

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    // Message thread, while no block runs: sizes and clears every buffer for the rate and
    // makes the transform's plan the first time.
    void reset (double newSampleRate);

    // Audio thread: one sample of the feed. Every 2048 samples, once the first 4096 have
    // arrived, a frame completes; its transform and levels then run in steps, one every
    // sliceSpacing samples, and the last step publishes them, so no block carries the
    // whole frame's work. Does nothing before the first reset.
    void push (float sample) noexcept;

    // The work of a frame, in steps one every sliceSpacing samples: the column transforms,
    // the row transforms, then the levels in slices.
    static constexpr int columns = 64;                     // the frame as 64 x 64
    static constexpr int transformedRows = columns / 2 + 1;
    static constexpr int columnStride = transformedRows + 1; // keeps each column 16-byte aligned
    static constexpr int columnsPerStep = 16;
    static constexpr int columnSteps = columns / columnsPerStep;
    static constexpr int rowsPerStep = 11;
    static constexpr int rowSteps = transformedRows / rowsPerStep;
    static constexpr int levelSlices = 4;
    static constexpr int steps = columnSteps + rowSteps + levelSlices;
    static constexpr int sliceSpacing = 64;
    // Samples from a frame's completion to its publication.
    static constexpr int publishDelay = steps * sliceSpacing;

    // Message thread: when a frame waits, copies its numBins values to destination, frees
    // the hand-over for the next frame and returns true; otherwise returns false.
    bool takeSpectrum (float* destination) noexcept;

    // Storage on 64-byte boundaries, as the transform's vector code wants it.
    template <typename T>
    struct AlignedAllocator
    {
        using value_type = T;
        static constexpr std::align_val_t alignment { 64 };

        AlignedAllocator() = default;
        template <typename U>
        AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

        T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
        void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

        template <typename U>
        bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }
        template <typename U>
        bool operator!= (const AlignedAllocator<U>&) const noexcept { return false; }
    };
    using AlignedFloats = std::vector<float, AlignedAllocator<float>>;

    std::vector<float> window;
    std::vector<float> ring;
    AlignedFloats windowed;  // two frames of window x ring, kept up to date by push
    AlignedFloats fftData;   // the transform's rows: interleaved real and imaginary parts
    AlignedFloats columnOutput; // the column transforms, columnStride values per column
    std::vector<float> twiddles;
    std::vector<float> smoothedDb;
    std::vector<float> displaySpectrum;
    int32_t ringIndex = 0;
    int32_t sinceFrame = -1; // samples since the last frame completed, while its steps run
    int32_t frameBuffer = 0;       // the half of windowed the filling frame is in
    int32_t transformedBuffer = 0; // the half holding the completed frame
    double sampleRate = 44100.0;
    std::atomic<bool> spectrumReady { false };

private:
    void runStep (int step) noexcept;
    void smoothLevels (int firstHalfRow, int endHalfRow) noexcept;
    void publish() noexcept;
    void destroyPlans() noexcept;

    static_assert (columns * columns == frameSize && rowSteps * rowsPerStep == transformedRows
                   && columnSteps * columnsPerStep == columns && steps * sliceSpacing < numBins);

    // FFTW plans, made for windowed and fftData and run on shares of them.
    void* columnPlan = nullptr;
    void* rowPlan = nullptr;
    const float* plannedFrames = nullptr;
    const float* plannedRows = nullptr;
};
