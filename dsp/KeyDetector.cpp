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

// A chunk's DFT at bin k, Y = sum over n < 64 of x[n] W^(kn) with x the chunk's windowed
// samples and W = exp(-2 pi i / 8192), is taken as four quarters of 16 samples,
// Y = Q0 + R Q1 + R^2 Q2 + R^3 Q3 with R = W^(16k) and Qq the sum over quarter q as if it
// started at 0. Within a quarter the samples pair up around its centre (7.5): with
// u = x[7 - p], v = x[8 + p] and a = 2 pi k (p + 0.5) / 8192 for p = 0..7,
//   Qq = W^(7.5k) (sum of (u + v) cos a  +  i sum of (u - v) sin a),
// one real multiply-add per sample for each part, and all four quarters read one small table.
// The frame's DFT is X = sum over chunks c of W^(64kc) Y_c. Only |X| is used, so the common
// factor W^(7.5k) is left out and the sum is taken by Horner's rule in reverse time:
//   T = T conj(W^(64k)) + Y_c  after each chunk,  |T| = |X| after the last one.
constexpr int quarterLength = chunkLength / 4;
constexpr int pairsPerQuarter = quarterLength / 2;

// A chunk's windowed samples as pair sums and differences, pair by pair for quarters 0 and 1,
// then for quarters 2 and 3: sum and difference in the even quarter, then in the odd one.
constexpr int pairValues = 4;

// Per group of bins: pair by pair, the cosines of its 16 bins, then their sines; then their
// R = W^(16k), real parts then imaginary parts (one forward sweep per chunk). And per group
// the bins' conj(W^(64k)) in double precision, real parts then imaginary parts. One table
// serves every instance, whatever its rate.
struct ChunkTables
{
    static constexpr int rowLength = 2 * binGroup;
    static constexpr int groupLength = (pairsPerQuarter + 1) * rowLength;
    static constexpr int stepLength = 2 * binGroup;
    std::vector<float> trigValues;
    std::vector<double> stepValues;

    ChunkTables()
        : trigValues ((size_t) (numGroups * groupLength), 0.0f),
          stepValues ((size_t) (numGroups * stepLength), 0.0)
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        for (int group = 0; group < numGroups; ++group)
        {
            float* rows = trigValues.data() + (size_t) (group * groupLength);
            double* step = stepValues.data() + (size_t) (group * stepLength);
            for (int j = 0; j < binGroup; ++j)
            {
                const int k = group * binGroup + j;
                for (int p = 0; p < pairsPerQuarter; ++p)
                {
                    const double angle = twoPi * k * (p + 0.5) / KeyDetector::frameLength;
                    rows[p * rowLength + j] = (float) std::cos (angle);
                    rows[p * rowLength + binGroup + j] = (float) std::sin (angle);
                }

                // Reduced before the angle is taken, so the factors are exact to a rounding.
                const auto angleOf = [] (int m) { return twoPi * (m % KeyDetector::frameLength) / KeyDetector::frameLength; };
                rows[pairsPerQuarter * rowLength + j] = (float) std::cos (-angleOf (k * quarterLength));
                rows[pairsPerQuarter * rowLength + binGroup + j] = (float) std::sin (-angleOf (k * quarterLength));
                step[j] = std::cos (angleOf (k * chunkLength));
                step[binGroup + j] = std::sin (angleOf (k * chunkLength));
            }
        }
    }

    const float* trig (int group) const noexcept { return trigValues.data() + (size_t) (group * groupLength); }
    const double* step (int group) const noexcept { return stepValues.data() + (size_t) (group * stepLength); }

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

    for (int quarter = 0; quarter < 4; ++quarter)
    {
        const float* q = windowed + quarter * quarterLength;
        float* out = pairs + (quarter / 2) * pairsPerQuarter * pairValues + (quarter % 2) * 2;
        for (int p = 0; p < pairsPerQuarter; ++p)
        {
            const float u = q[pairsPerQuarter - 1 - p], v = q[pairsPerQuarter + p];
            out[p * pairValues] = u + v;
            out[p * pairValues + 1] = u - v;
        }
    }
    return (squares[0] + squares[1]) + (squares[2] + squares[3]);
}

// One group's chunk sums for its 16 bins, added into the frame's sums T (above). Written on
// explicit eight-float vectors (two halves where the processor has only four-float ones).
QUILLON_VECTOR_CLONES
void accumulateGroup (const float* __restrict pairs, const float* __restrict trig, const double* __restrict step,
                      double* __restrict frameRe, double* __restrict frameIm) noexcept
{
    static_assert (binGroup == 16, "two vectors of eight per group");
    float sumRe[4][binGroup], sumIm[4][binGroup]; // per quarter

    // Two quarters at a time, their named accumulators (real 0..7, real 8..15, imaginary
    // 0..7, imaginary 8..15 of each) held in registers. Left to itself the compiler unrolls
    // the passes to share the table's loads between them and spills those to the stack.
#pragma GCC unroll 1
    for (int pass = 0; pass < 2; ++pass)
    {
        Floats8 aRe0 {}, aRe1 {}, aIm0 {}, aIm1 {}, bRe0 {}, bRe1 {}, bIm0 {}, bIm1 {};
        for (int p = 0; p < pairsPerQuarter; ++p)
        {
            const float* row = trig + p * ChunkTables::rowLength;
            Floats8 cos0, cos1, sin0, sin1;
            std::memcpy (&cos0, row, sizeof cos0);
            std::memcpy (&cos1, row + 8, sizeof cos1);
            std::memcpy (&sin0, row + 16, sizeof sin0);
            std::memcpy (&sin1, row + 24, sizeof sin1);
            const float* v = pairs + (pass * pairsPerQuarter + p) * pairValues;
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
        const int q = 2 * pass;
        std::memcpy (sumRe[q], &aRe0, sizeof aRe0);
        std::memcpy (sumRe[q] + 8, &aRe1, sizeof aRe1);
        std::memcpy (sumIm[q], &aIm0, sizeof aIm0);
        std::memcpy (sumIm[q] + 8, &aIm1, sizeof aIm1);
        std::memcpy (sumRe[q + 1], &bRe0, sizeof bRe0);
        std::memcpy (sumRe[q + 1] + 8, &bRe1, sizeof bRe1);
        std::memcpy (sumIm[q + 1], &bIm0, sizeof bIm0);
        std::memcpy (sumIm[q + 1] + 8, &bIm1, sizeof bIm1);
    }

    const float* rRe = trig + pairsPerQuarter * ChunkTables::rowLength;
    const float* rIm = rRe + binGroup;
    const double* stepRe = step;
    const double* stepIm = step + binGroup;
    for (int j = 0; j < binGroup; ++j)
    {
        // The chunk's sum by Horner's rule in R.
        float yRe = sumRe[3][j], yIm = sumIm[3][j];
        for (int q = 2; q >= 0; --q)
        {
            const float re = (yRe * rRe[j] - yIm * rIm[j]) + sumRe[q][j];
            yIm = (yRe * rIm[j] + yIm * rRe[j]) + sumIm[q][j];
            yRe = re;
        }
        const double tRe = frameRe[j], tIm = frameIm[j];
        frameRe[j] = (tRe * stepRe[j] - tIm * stepIm[j]) + (double) yRe;
        frameIm[j] = (tRe * stepIm[j] + tIm * stepRe[j]) + (double) yIm;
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
    binWeight.assign ((size_t) bandBins, 0.0f);
    binMagnitudes.assign ((size_t) bandBins, 0.0f);
    runStart.clear();
    runPitchClass.clear();
    for (int j = 0; j < bandBins; ++j)
    {
        const float f = binFrequency (bandFirstBin + j);
        binWeight[(size_t) j] = bandWeight (f);
        const int pitchClass = pitchClassOf (f);
        if (runPitchClass.empty() || runPitchClass.back() != pitchClass)
        {
            runStart.push_back (j);
            runPitchClass.push_back (pitchClass);
        }
    }
    runStart.push_back (bandBins);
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
        accumulateGroup (chunkPairs.data(), tables.trig (group), tables.step (group), frameRe.data() + at, frameIm.data() + at);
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

    // Weighted magnitudes first (a loop the compiler vectorises), then summed run by run:
    // a chain of additions through one pitch class at a time would wait on each other.
    const int offset = bandFirstBin - firstGroup * binGroup;
    const double* re = frameRe.data() + offset;
    const double* im = frameIm.data() + offset;
    const float* weights = binWeight.data();
    float* magnitudes = binMagnitudes.data();
    for (int j = 0; j < bandBins; ++j)
    {
        const auto r = (float) re[j], i = (float) im[j];
        magnitudes[j] = weights[j] * std::sqrt (r * r + i * i);
    }

    for (size_t run = 0; run < runPitchClass.size(); ++run)
    {
        float sum = 0.0f;
        for (int j = runStart[run]; j < runStart[run + 1]; ++j)
            sum += magnitudes[j];
        chroma[(size_t) runPitchClass[run]] += sum;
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
