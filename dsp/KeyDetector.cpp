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

// Bins are summed in groups of this many, a group's sums held in registers over a chunk.
constexpr int binGroup = 16;
constexpr int numGroups = numBins / binGroup;

// A chunk's DFT at bin k, Y = sum over n < 64 of x[n] W^(kn) with W = exp(-2 pi i / 8192), is
// taken as two halves of 32 samples, Y = H(x[0..31]) + W^(32k) H(x[32..63]). Within a half the
// samples pair up around its centre (15.5): with u = x[15 - p], v = x[16 + p] and
// a = 2 pi k (p + 0.5) / 8192 for p = 0..15,
//   H = W^(15.5k) (sum of (u + v) cos a  +  i sum of (u - v) sin a),
// one real multiply-add per sample for each part, and both halves read one table.
// The frame's DFT is X = sum over chunks c of W^(64kc) Y_c. Only |X| is used, so the common
// factor W^(15.5k) is left out and the sum is taken by Horner's rule in reverse time:
//   T = T conj(W^(64k)) + Y_c  after each chunk,  |T| = |X| after the last one.
constexpr int halfChunk = chunkLength / 2;
constexpr int pairsPerHalf = halfChunk / 2;

// A chunk's windowed samples as pair sums and differences of both halves, pair by pair:
// sum and difference in the first half, then in the second.
constexpr int pairValues = 4;

// Per group of bins, pair by pair: the cosines of its 16 bins, then their sines (one forward
// sweep per chunk); and per group the bins' W^(32k), then conj(W^(64k)), real parts then
// imaginary parts. One table serves every instance, whatever its rate.
struct ChunkTables
{
    static constexpr int rowLength = 2 * binGroup;
    static constexpr int rotationLength = 4 * binGroup;
    std::vector<float> pairTrig;
    std::vector<double> rotations;

    ChunkTables()
        : pairTrig ((size_t) (numGroups * pairsPerHalf * rowLength), 0.0f),
          rotations ((size_t) (numGroups * rotationLength), 0.0)
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        for (int group = 0; group < numGroups; ++group)
        {
            for (int j = 0; j < binGroup; ++j)
            {
                const int k = group * binGroup + j;
                for (int p = 0; p < pairsPerHalf; ++p)
                {
                    const double angle = twoPi * k * (p + 0.5) / KeyDetector::frameLength;
                    float* row = pairTrig.data() + (size_t) ((group * pairsPerHalf + p) * rowLength);
                    row[j] = (float) std::cos (angle);
                    row[binGroup + j] = (float) std::sin (angle);
                }

                // Reduced before the angle is taken, so the factors are exact to a rounding.
                double* rot = rotations.data() + (size_t) (group * rotationLength);
                const double half = -twoPi * ((k * halfChunk) % KeyDetector::frameLength) / KeyDetector::frameLength;
                const double step = twoPi * ((k * chunkLength) % KeyDetector::frameLength) / KeyDetector::frameLength;
                rot[j] = std::cos (half);
                rot[binGroup + j] = std::sin (half);
                rot[2 * binGroup + j] = std::cos (step);
                rot[3 * binGroup + j] = std::sin (step);
            }
        }
    }

    const float* trig (int group) const noexcept { return pairTrig.data() + (size_t) (group * pairsPerHalf * rowLength); }
    const double* rotation (int group) const noexcept { return rotations.data() + (size_t) (group * rotationLength); }

    static const ChunkTables& get()
    {
        static const ChunkTables tables;
        return tables;
    }
};

using Floats8 = float __attribute__ ((vector_size (32)));

// ThreadSanitizer cannot run an ifunc resolver before its runtime has started, so its build
// keeps only the default copy. The other copy is for processors with AVX2 and FMA (never
// AVX-512, which lowers the clock of the whole core); this file is compiled with
// -ffp-contract=fast so that copy fuses its multiply-adds. Results then differ by rounding
// between processors with and without FMA, never between block sizes on one processor.
#if defined(__SANITIZE_THREAD__)
 #define QUILLON_VECTOR_CLONES
#else
 #define QUILLON_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#endif

// Windows a chunk, writes its pair values (above) and returns its sum of squares.
QUILLON_VECTOR_CLONES
double prepareChunk (const float* __restrict samples, const float* __restrict window, float* __restrict pairs) noexcept
{
    float windowed[chunkLength];
    double squares[4] = {};
    for (int n = 0; n < chunkLength; n += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            const float x = samples[n + lane];
            squares[lane] += (double) x * (double) x;
            windowed[n + lane] = window[n + lane] * x;
        }

    for (int p = 0; p < pairsPerHalf; ++p)
    {
        const float u = windowed[pairsPerHalf - 1 - p], v = windowed[pairsPerHalf + p];
        const float u2 = windowed[halfChunk + pairsPerHalf - 1 - p], v2 = windowed[halfChunk + pairsPerHalf + p];
        float* out = pairs + p * pairValues;
        out[0] = u + v;
        out[1] = u - v;
        out[2] = u2 + v2;
        out[3] = u2 - v2;
    }
    return (squares[0] + squares[1]) + (squares[2] + squares[3]);
}

// One group's chunk sums for its 16 bins, added into the frame's sums T (above). Written on
// explicit eight-float vectors (two halves where the processor has only four-float ones).
QUILLON_VECTOR_CLONES
void accumulateGroup (const float* __restrict pairs, const float* __restrict trig, const double* __restrict rotation,
                      double* __restrict frameRe, double* __restrict frameIm) noexcept
{
    static_assert (binGroup == 16, "two vectors of eight per group");
    // Named accumulators (real 0..7, real 8..15, imaginary 0..7, imaginary 8..15 of the first
    // half and of the second) so they stay in registers.
    Floats8 aRe0 {}, aRe1 {}, aIm0 {}, aIm1 {}, bRe0 {}, bRe1 {}, bIm0 {}, bIm1 {};
    for (int p = 0; p < pairsPerHalf; ++p)
    {
        const float* row = trig + p * ChunkTables::rowLength;
        Floats8 cos0, cos1, sin0, sin1;
        std::memcpy (&cos0, row, sizeof cos0);
        std::memcpy (&cos1, row + 8, sizeof cos1);
        std::memcpy (&sin0, row + 16, sizeof sin0);
        std::memcpy (&sin1, row + 24, sizeof sin1);
        const float* v = pairs + p * pairValues;
        const Floats8 sumA { v[0], v[0], v[0], v[0], v[0], v[0], v[0], v[0] };
        const Floats8 diffA { v[1], v[1], v[1], v[1], v[1], v[1], v[1], v[1] };
        const Floats8 sumB { v[2], v[2], v[2], v[2], v[2], v[2], v[2], v[2] };
        const Floats8 diffB { v[3], v[3], v[3], v[3], v[3], v[3], v[3], v[3] };
        aRe0 += sumA * cos0;
        aRe1 += sumA * cos1;
        aIm0 += diffA * sin0;
        aIm1 += diffA * sin1;
        bRe0 += sumB * cos0;
        bRe1 += sumB * cos1;
        bIm0 += diffB * sin0;
        bIm1 += diffB * sin1;
    }

    float aRe[binGroup], aIm[binGroup], bRe[binGroup], bIm[binGroup];
    std::memcpy (aRe, &aRe0, sizeof aRe0);
    std::memcpy (aRe + 8, &aRe1, sizeof aRe1);
    std::memcpy (aIm, &aIm0, sizeof aIm0);
    std::memcpy (aIm + 8, &aIm1, sizeof aIm1);
    std::memcpy (bRe, &bRe0, sizeof bRe0);
    std::memcpy (bRe + 8, &bRe1, sizeof bRe1);
    std::memcpy (bIm, &bIm0, sizeof bIm0);
    std::memcpy (bIm + 8, &bIm1, sizeof bIm1);

    const double* halfRe = rotation;
    const double* halfIm = rotation + binGroup;
    const double* stepRe = rotation + 2 * binGroup;
    const double* stepIm = rotation + 3 * binGroup;
    for (int j = 0; j < binGroup; ++j)
    {
        const double br = bRe[j], bi = bIm[j];
        const double yRe = (double) aRe[j] + (halfRe[j] * br - halfIm[j] * bi);
        const double yIm = (double) aIm[j] + (halfRe[j] * bi + halfIm[j] * br);
        const double tRe = frameRe[j], tIm = frameIm[j];
        frameRe[j] = (tRe * stepRe[j] - tIm * stepIm[j]) + yRe;
        frameIm[j] = (tRe * stepIm[j] + tIm * stepRe[j]) + yIm;
    }
}
} // namespace

KeyDetector::KeyDetector()
    : sampleRing ((size_t) frameLength, 0.0f),
      window ((size_t) frameLength, 0.0f)
{
    // Periodic Hann window.
    for (int i = 0; i < frameLength; ++i)
        window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / frameLength)));

    ChunkTables::get(); // built here, on the message thread, never on the audio thread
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
    bandFirstBin = 0;
    bandBins = 0;
    for (int b = firstBin; b <= lastBin; ++b)
    {
        const float f = binFrequency (b);
        if (! (f >= lowestFrequency && f <= highestFrequency))
            continue;

        // The band is one run of bins, as the frequency rises with the bin.
        if (bandBins == 0)
            bandFirstBin = b;
        bandBins = b - bandFirstBin + 1;
    }

    // The whole groups that hold the band; the bins outside it are summed but never read.
    firstGroup = bandFirstBin / binGroup;
    bandGroups = bandBins > 0 ? (bandFirstBin + bandBins - 1) / binGroup + 1 - firstGroup : 0;
    const auto groupBins = (size_t) (bandGroups * binGroup);
    frameRe.assign (groupBins, 0.0);
    frameIm.assign (groupBins, 0.0);
    binPitchClass.assign ((size_t) bandBins, 0);
    binWeight.assign ((size_t) bandBins, 0.0f);
    for (int j = 0; j < bandBins; ++j)
    {
        const float f = binFrequency (bandFirstBin + j);
        binPitchClass[(size_t) j] = pitchClassOf (f);
        binWeight[(size_t) j] = bandWeight (f);
    }
}

float KeyDetector::binFrequency (int bin) const noexcept
{
    return (float) sampleRate * (float) bin / (float) frameLength;
}

void KeyDetector::clearFrame() noexcept
{
    std::fill (frameRe.begin(), frameRe.end(), 0.0);
    std::fill (frameIm.begin(), frameIm.end(), 0.0);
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
    sumOfSquares += prepareChunk (sampleRing.data() + chunkStart, window.data() + chunkStart, chunkPairs.data());

    const auto& tables = ChunkTables::get();
    for (int g = 0; g < bandGroups; ++g)
    {
        const int group = firstGroup + g;
        const auto at = (size_t) (g * binGroup);
        accumulateGroup (chunkPairs.data(), tables.trig (group), tables.rotation (group), frameRe.data() + at, frameIm.data() + at);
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

    const int offset = bandFirstBin - firstGroup * binGroup;
    for (int j = 0; j < bandBins; ++j)
    {
        const auto re = (float) frameRe[(size_t) (offset + j)];
        const auto im = (float) frameIm[(size_t) (offset + j)];
        chroma[(size_t) binPitchClass[(size_t) j]] += binWeight[(size_t) j] * std::sqrt (re * re + im * im);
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
