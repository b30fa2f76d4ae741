#include "dsp/KeyDetector.h"

#include <cmath>
#include <cstring>

namespace
{
// Krumhansl-Kessler key profiles, tonic first.
constexpr float majorProfile[12] = { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr float minorProfile[12] = { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

constexpr double signalThreshold = 1.0e-6;  // mean square of a frame
constexpr float chromaDecay = 0.995f;
constexpr float lowestFrequency = 40.0f;
constexpr float highestFrequency = 2000.0f;
constexpr float emptyChroma = 1.0e-8f;
constexpr float flatVariance = 1.0e-10f;

// A Gaussian over log frequency, centred at 100 x 2^1.6 Hz (about 303 Hz), 1.5 octaves wide.
float bandWeight (float f) noexcept
{
    const float z = (std::log2 (f / 100.0f) - 1.6f) / 1.5f;
    return std::exp (-0.5f * z * z);
}

// Pitch class of the nearest equal-tempered note (A = 440 Hz), C = 0.
int pitchClassOf (float f) noexcept
{
    const int n = (int) std::round (12.0f * std::log2 (f / 440.0f));
    return ((n + 9) % 12 + 12) % 12;
}

constexpr int numBins = KeyDetector::frameLength / 2;
constexpr int chunkLength = KeyDetector::chunkLength;
constexpr int chunksPerFrame = KeyDetector::frameLength / chunkLength;

// Bins are summed in groups of this many, a group's sums held in registers over a chunk.
constexpr int binGroup = 16;
constexpr int numGroups = numBins / binGroup;

// A chunk is summed as two halves of 32 samples that share one table:
//   sum over n < 64 of x[n] W^(kn) = A + W^(32k) B,  A = sum over n < 32 of x[n] W^(kn),
//   B = sum over n < 32 of x[n + 32] W^(kn),  W = exp(-2 pi i / 8192),
// which halves the table a chunk reads (it then stays in the first-level cache).
constexpr int halfChunk = chunkLength / 2;

// W^(kn) for n = 0..31 and every bin k, laid out group by group and offset by offset (16
// real parts, then 16 imaginary parts) so a chunk reads the table in one forward sweep.
// One table serves every instance, whatever its rate.
struct ChunkTwiddles
{
    static constexpr int rowLength = 2 * binGroup;
    std::vector<float> values;

    ChunkTwiddles() : values ((size_t) (numGroups * halfChunk * rowLength), 0.0f)
    {
        for (int group = 0; group < numGroups; ++group)
            for (int n = 0; n < halfChunk; ++n)
                for (int j = 0; j < binGroup; ++j)
                {
                    const int k = group * binGroup + j;
                    const double angle = -juce::MathConstants<double>::twoPi * (double) ((k * n) % KeyDetector::frameLength)
                                         / KeyDetector::frameLength;
                    float* row = values.data() + (size_t) ((group * halfChunk + n) * rowLength);
                    row[j] = (float) std::cos (angle);
                    row[binGroup + j] = (float) std::sin (angle);
                }
    }

    const float* group (int index) const noexcept { return values.data() + (size_t) (index * halfChunk * rowLength); }

    static const ChunkTwiddles& get()
    {
        static const ChunkTwiddles table;
        return table;
    }
};

// One group's half sums A and B (above) for its 16 bins, each bin's sums in sample order.
// Written on explicit eight-float vectors (two halves where the processor has only
// four-float ones); the avx2 copy runs them whole. The arithmetic, and so the result, is
// the same in both copies.
using Floats8 = float __attribute__ ((vector_size (32)));

struct HalfSums
{
    float* aRe;
    float* aIm;
    float* bRe;
    float* bIm;
};

// ThreadSanitizer cannot run an ifunc resolver before its runtime has started, so its build
// keeps only the default copy.
#if defined(__SANITIZE_THREAD__)
 #define QUILLON_AVX2_CLONES
#else
 #define QUILLON_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#endif

QUILLON_AVX2_CLONES
void sumGroup (const float* x, const float* twiddles, HalfSums out) noexcept
{
    static_assert (binGroup == 16, "two vectors of eight per group");
    // Named accumulators (real 0..7, real 8..15, imaginary 0..7, imaginary 8..15 of A and
    // of B) so they stay in registers.
    Floats8 aRe0 {}, aRe1 {}, aIm0 {}, aIm1 {}, bRe0 {}, bRe1 {}, bIm0 {}, bIm1 {};
    for (int n = 0; n < halfChunk; ++n)
    {
        const float* row = twiddles + n * ChunkTwiddles::rowLength;
        Floats8 re0, re1, im0, im1;
        std::memcpy (&re0, row, sizeof re0);
        std::memcpy (&re1, row + 8, sizeof re1);
        std::memcpy (&im0, row + 16, sizeof im0);
        std::memcpy (&im1, row + 24, sizeof im1);
        const float first = x[n], second = x[n + halfChunk];
        const Floats8 xa { first, first, first, first, first, first, first, first };
        const Floats8 xb { second, second, second, second, second, second, second, second };
        aRe0 += xa * re0;
        aRe1 += xa * re1;
        aIm0 += xa * im0;
        aIm1 += xa * im1;
        bRe0 += xb * re0;
        bRe1 += xb * re1;
        bIm0 += xb * im0;
        bIm1 += xb * im1;
    }
    std::memcpy (out.aRe, &aRe0, sizeof aRe0);
    std::memcpy (out.aRe + 8, &aRe1, sizeof aRe1);
    std::memcpy (out.aIm, &aIm0, sizeof aIm0);
    std::memcpy (out.aIm + 8, &aIm1, sizeof aIm1);
    std::memcpy (out.bRe, &bRe0, sizeof bRe0);
    std::memcpy (out.bRe + 8, &bRe1, sizeof bRe1);
    std::memcpy (out.bIm, &bIm0, sizeof bIm0);
    std::memcpy (out.bIm + 8, &bIm1, sizeof bIm1);
}

// exp(-2 pi i m / 256): a chunk's half sums move to their place in the frame by
//   W^(64kc) A + W^(64kc + 32k) B = R(2kc mod 256) A + R(k (2c + 1) mod 256) B.
struct HalfRotations
{
    static constexpr int size = 256;
    std::array<double, size> re {}, im {};

    HalfRotations()
    {
        for (int m = 0; m < size; ++m)
        {
            re[(size_t) m] = std::cos (-juce::MathConstants<double>::twoPi * m / size);
            im[(size_t) m] = std::sin (-juce::MathConstants<double>::twoPi * m / size);
        }
    }
};
const HalfRotations halfRotations;
} // namespace

KeyDetector::KeyDetector()
    : sampleRing ((size_t) frameLength, 0.0f),
      window ((size_t) frameLength, 0.0f),
      binSumRe ((size_t) numBins, 0.0),
      binSumIm ((size_t) numBins, 0.0),
      halfSums ((size_t) (4 * numBins), 0.0f)
{
    // Periodic Hann window.
    for (int i = 0; i < frameLength; ++i)
        window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / frameLength)));

    ChunkTwiddles::get(); // built here, on the message thread, never on the audio thread
    computeBinTable();
}

void KeyDetector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    computeBinTable();

    std::fill (sampleRing.begin(), sampleRing.end(), 0.0f);
    writeIndex = 0;
    clearFrame();
    resetPending.store (false);
    clearAnalysis();
}

void KeyDetector::computeBinTable()
{
    binPitchClass.fill (-1);
    binWeight.fill (0.0f);
    bandFirstBin = 0;
    bandBins = 0;

    for (int b = firstBin; b <= lastBin; ++b)
    {
        const float f = (float) sampleRate * (float) b / (float) frameLength;
        if (! (f >= lowestFrequency && f <= highestFrequency))
            continue;

        binPitchClass[(size_t) b] = pitchClassOf (f);
        binWeight[(size_t) b] = bandWeight (f);

        // The band is one run of bins, as the frequency rises with the bin.
        if (bandBins == 0)
            bandFirstBin = b;
        bandBins = b - bandFirstBin + 1;
    }
}

void KeyDetector::clearFrame() noexcept
{
    std::fill (binSumRe.begin(), binSumRe.end(), 0.0);
    std::fill (binSumIm.begin(), binSumIm.end(), 0.0);
    sumOfSquares = 0.0;
}

void KeyDetector::clearAnalysis() noexcept
{
    chroma.fill (0.0f);
    keyFrameCount.store (0);
    historySize = 0;
    signalPresent.store (false);
    detectedKey.store (-1);
}

void KeyDetector::requestReset()
{
    signalPresent.store (false);
    detectedKey.store (-1);
    resetPending.store (true);
}

void KeyDetector::process (const juce::AudioBuffer<float>& view)
{
    if (resetPending.exchange (false))
        clearAnalysis();

    const int numChannels = view.getNumChannels();
    const int numSamples = view.getNumSamples();

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (numSamples - done, frameLength - writeIndex);
        float* dest = sampleRing.data() + writeIndex;

        if (numChannels == 0)
        {
            juce::FloatVectorOperations::clear (dest, n);
        }
        else
        {
            juce::FloatVectorOperations::copy (dest, view.getReadPointer (0, done), n);
            for (int ch = 1; ch < numChannels; ++ch)
                juce::FloatVectorOperations::add (dest, view.getReadPointer (ch, done), n);

            if (numChannels > 1)
            {
                const float divisor = (float) numChannels;
                for (int i = 0; i < n; ++i)
                    dest[i] /= divisor;
            }
        }

        done += n;

        // Every chunk this block completed, at its fixed place in the frame.
        const int chunksBefore = writeIndex / chunkLength;
        writeIndex += n;
        for (int chunk = chunksBefore; chunk < writeIndex / chunkLength; ++chunk)
            accumulateChunk (chunk * chunkLength);

        if (writeIndex == frameLength)
        {
            analyseFrame();
            clearFrame();
            writeIndex = 0;
        }
    }
}

void KeyDetector::accumulateChunk (int chunkStart) noexcept
{
    const float* samples = sampleRing.data() + chunkStart;
    const float* weights = window.data() + chunkStart;
    float windowed[chunkLength];
    for (int n = 0; n < chunkLength; ++n)
    {
        sumOfSquares += (double) samples[n] * (double) samples[n];
        windowed[n] = weights[n] * samples[n];
    }

    // The chunk's half sums at the groups holding the band's bins (indexed by bin).
    float* const aRe = halfSums.data();
    float* const aIm = aRe + numBins;
    float* const bRe = aIm + numBins;
    float* const bIm = bRe + numBins;
    const auto& twiddles = ChunkTwiddles::get();
    const int endGroup = bandBins > 0 ? (bandFirstBin + bandBins - 1) / binGroup + 1 : 0;
    for (int group = bandFirstBin / binGroup; group < endGroup; ++group)
    {
        const int at = group * binGroup;
        sumGroup (windowed, twiddles.group (group), { aRe + at, aIm + at, bRe + at, bIm + at });
    }

    // Rotated to the chunk's place in the frame and added to the frame's sums. The rotation
    // indexes step by 2c and 2c + 1 from bin to bin.
    const int chunk = chunkStart / chunkLength;
    constexpr int mask = HalfRotations::size - 1;
    const int stepA = 2 * chunk, stepB = 2 * chunk + 1;
    int ma = (bandFirstBin * stepA) & mask, mb = (bandFirstBin * stepB) & mask;
    const double* const rotRe = halfRotations.re.data();
    const double* const rotIm = halfRotations.im.data();
    double* const sumRe = binSumRe.data();
    double* const sumIm = binSumIm.data();
    for (int j = 0; j < bandBins; ++j)
    {
        const int k = bandFirstBin + j;
        const double ar = aRe[k], ai = aIm[k], br = bRe[k], bi = bIm[k];
        const double rar = rotRe[ma], rai = rotIm[ma], rbr = rotRe[mb], rbi = rotIm[mb];
        sumRe[j] += (ar * rar - ai * rai) + (br * rbr - bi * rbi);
        sumIm[j] += (ar * rai + ai * rar) + (br * rbi + bi * rbr);
        ma = (ma + stepA) & mask;
        mb = (mb + stepB) & mask;
    }
}

void KeyDetector::analyseFrame() noexcept
{
    const double meanSquare = sumOfSquares / frameLength;

    // A frame holding Inf or NaN counts as no signal: it would poison the chroma for good.
    const bool hasSignal = std::isfinite (meanSquare) && meanSquare > signalThreshold;
    signalPresent.store (hasSignal);

    if (! hasSignal)
        return;

    for (auto& c : chroma)
        c *= chromaDecay;

    for (int j = 0; j < bandBins; ++j)
    {
        const auto b = (size_t) (bandFirstBin + j);
        const auto re = (float) binSumRe[(size_t) j];
        const auto im = (float) binSumIm[(size_t) j];
        chroma[(size_t) binPitchClass[b]] += binWeight[b] * std::sqrt (re * re + im * im);
    }

    const int frames = keyFrameCount.load() + 1;
    keyFrameCount.store (frames);
    if (frames < warmUpFrames)
        return;

    const int result = bestKey (chroma.data());

    if (historySize == historyLength)
    {
        std::copy (history.begin() + 1, history.end(), history.begin());
        --historySize;
    }
    history[(size_t) historySize++] = result;

    detectedKey.store (voteKey (history.data(), historySize));
}

float KeyDetector::correlate (const float* x, bool major, int root) noexcept
{
    const float* profile = major ? majorProfile : minorProfile;

    float meanX = 0.0f, meanP = 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        meanX += x[i];
        meanP += profile[i];
    }
    meanX /= 12.0f;
    meanP /= 12.0f;

    float sxx = 0.0f;
    for (int i = 0; i < 12; ++i)
        sxx += (x[i] - meanX) * (x[i] - meanX);
    if (sxx < flatVariance)
        return 0.0f;

    float spp = 0.0f;
    for (int i = 0; i < 12; ++i)
        spp += (profile[i] - meanP) * (profile[i] - meanP);
    if (spp < flatVariance)
        return 0.0f;

    float sxp = 0.0f;
    for (int i = 0; i < 12; ++i)
        sxp += (x[i] - meanX) * (profile[((i - root) % 12 + 12) % 12] - meanP);

    return sxp / std::sqrt (sxx * spp);
}

int KeyDetector::bestKey (const float* values) noexcept
{
    float largest = 0.0f;
    for (int i = 0; i < 12; ++i)
        largest = juce::jmax (largest, values[i]);

    if (! (largest >= emptyChroma))
        return -1;

    // Scored on a normalised copy: the running chroma keeps its history.
    float x[12];
    for (int i = 0; i < 12; ++i)
        x[i] = values[i] / largest;

    float bestScore = -2.0f;
    int result = 0;
    for (int root = 0; root < 12; ++root)
    {
        const float majorScore = correlate (x, true, root);
        if (majorScore > bestScore)
        {
            bestScore = majorScore;
            result = root;
        }

        const float minorScore = correlate (x, false, root);
        if (minorScore > bestScore)
        {
            bestScore = minorScore;
            result = root + 12;
        }
    }
    return result;
}

int KeyDetector::voteKey (const int* results, int count) noexcept
{
    int votes[24] = {};
    bool anyVote = false;
    for (int i = 0; i < count; ++i)
    {
        if (results[i] >= 0 && results[i] < 24)
        {
            ++votes[results[i]];
            anyVote = true;
        }
    }

    if (! anyVote)
        return -1;

    int best = 0;
    for (int code = 1; code < 24; ++code)
        if (votes[code] > votes[best])
            best = code;
    return best;
}
