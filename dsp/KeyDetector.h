#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

// Finds the musical key of the audio passing through the plug-in. The audio is cut into
// non-overlapping frames of 8192 samples (across block boundaries); each frame with signal
// adds its weighted spectrum to a leaky pitch-class profile, which is scored against the
// 24 major and minor key profiles; the most frequent of the last seven results is published.
//
// The profile reads only the bins inside its band (about 340 of 4096), so their DFT is
// accumulated in fixed chunks of 64 samples while the frame fills, rather than one large
// transform in the block that completes the frame: that block then only takes magnitudes
// and scores, so every instance of a session does not spike in the same block. Chunks sit
// at fixed places in the frame, so the result does not depend on the host's block size.
//
// Key codes: -1 none, 0..11 major with that root, 12..23 minor with root code - 12; roots
// count semitones up from C (0 = C, 9 = A).
class KeyDetector
{
public:
    static constexpr int frameLength = 8192;
    static constexpr int chunkLength = 64;
    static constexpr int warmUpFrames = 54;
    static constexpr int historyLength = 7;

    KeyDetector();

    KeyDetector (const KeyDetector&) = delete;
    KeyDetector& operator= (const KeyDetector&) = delete;

    // While the host is not processing: a full reset at the new rate.
    void prepare (double newSampleRate);

    // Audio thread, once per block: feeds the average of the view's channels. Never changes
    // the audio, never allocates.
    void process (const juce::AudioBuffer<float>& view);

    // Message thread: shows no key and no signal at once; the audio thread clears the
    // chroma, the frame count and the history at the start of its next block.
    void requestReset();

    // Pearson correlation of a 12-value chroma (index 0 = C) with a key profile rotated
    // to root: chroma[i] is paired with profile[(i - root) mod 12].
    static float correlate (const float* chroma, bool major, int root) noexcept;

    // Best of the 24 keys for a chroma (normalised to its largest value first); -1 when the
    // chroma holds no energy. Earlier roots win ties, major before minor at one root.
    static int bestKey (const float* chroma) noexcept;

    // The code with the most votes among results (entries of -1 do not vote), the lowest
    // code among equal counts; -1 when nothing voted.
    static int voteKey (const int* results, int count) noexcept;

    // The running chroma, for inspection while no block runs.
    const std::array<float, 12>& getChroma() const noexcept { return chroma; }

    std::atomic<int> detectedKey { -1 };
    std::atomic<bool> signalPresent { false };
    std::atomic<int> keyFrameCount { 0 };
    std::atomic<bool> resetPending { false };

private:
    void accumulateChunk (int chunkStart) noexcept;
    void analyseFrame() noexcept;
    void clearAnalysis() noexcept;
    void clearFrame() noexcept;
    void computeBinTable();
    float binFrequency (int bin) const noexcept;

    std::vector<float> sampleRing;
    std::vector<float> window;
    int writeIndex = 0;
    double sampleRate = 44100.0;
    std::array<float, 12> chroma {};
    std::array<int, historyLength> history {};
    int historySize = 0;

    // The in-band bins (40..2000 Hz) are bandFirstBin .. bandFirstBin + bandBins - 1; per
    // in-band bin its weight, and the runs of bins that feed one pitch class (run r covers
    // runStart[r] .. runStart[r + 1] - 1, counted from bandFirstBin), fixed by the sample rate
    // so a frame costs no logarithms. Sized by prepare, never on the audio thread.
    static constexpr int firstBin = 2;
    static constexpr int lastBin = frameLength / 2 - 1;
    int bandFirstBin = 0;
    int bandBins = 0;
    std::vector<float> binWeight;
    std::vector<float> binMagnitudes; // a frame's weighted magnitudes
    std::vector<int> runStart, runPitchClass;

    // Bins are summed in groups of 16: the groups firstGroup .. firstGroup + bandGroups - 1
    // hold the band. Per bin of those groups, the frame's DFT up to a phase, summed chunk by
    // chunk in double precision (its magnitude is exact); and the frame's sum of squares.
    int firstGroup = 0;
    int bandGroups = 0;
    std::vector<double> frameRe, frameIm;
    std::array<float, chunkLength> chunkPairs {}; // a chunk's windowed samples, as pair sums and differences
    double sumOfSquares = 0.0;
};
