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
// for its vector code; the audio thread only executes the plan, which neither allocates
// nor locks.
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

    // Audio thread: one sample of the feed; runs processFrame every 2048 samples once the
    // first 4096 have arrived. Does nothing before the first reset.
    void push (float sample) noexcept;

    // Audio thread: transforms the windowed frame, smooths the levels, publishes them.
    void processFrame() noexcept;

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
    AlignedFloats windowed;  // the transform's input: window x ring, kept up to date by push
    AlignedFloats fftData;   // the transform's output: interleaved real and imaginary parts
    std::vector<float> smoothedDb;
    std::vector<float> displaySpectrum;
    int32_t ringIndex = 0;
    double sampleRate = 44100.0;
    std::atomic<bool> spectrumReady { false };

private:
    void* plan = nullptr; // the FFTW plan, made for windowed and fftData
    const float* plannedInput = nullptr;
    const float* plannedOutput = nullptr;
};
