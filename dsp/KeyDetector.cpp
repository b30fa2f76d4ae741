#include "dsp/KeyDetector.h"

#include <cmath>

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
} // namespace

KeyDetector::KeyDetector()
    : sampleRing ((size_t) frameLength, 0.0f),
      fftBuffer ((size_t) (2 * frameLength + 32), 0.0f),
      window ((size_t) frameLength, 0.0f)
{
    // Periodic Hann window.
    for (int i = 0; i < frameLength; ++i)
        window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / frameLength)));

    computeBinTable();
}

void KeyDetector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    computeBinTable();

    std::fill (sampleRing.begin(), sampleRing.end(), 0.0f);
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
    writeIndex = 0;
    resetPending.store (false);
    clearAnalysis();
}

void KeyDetector::computeBinTable()
{
    binPitchClass.fill (-1);
    binWeight.fill (0.0f);

    for (int b = firstBin; b <= lastBin; ++b)
    {
        const float f = (float) sampleRate * (float) b / (float) frameLength;
        if (! (f >= lowestFrequency && f <= highestFrequency))
            continue;

        binPitchClass[(size_t) b] = pitchClassOf (f);
        binWeight[(size_t) b] = bandWeight (f);
    }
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
        writeIndex += n;

        if (writeIndex == frameLength)
        {
            analyseFrame();
            writeIndex = 0;
        }
    }
}

void KeyDetector::analyseFrame() noexcept
{
    double sumOfSquares = 0.0;
    for (const float s : sampleRing)
        sumOfSquares += (double) s * (double) s;

    const double meanSquare = sumOfSquares / frameLength;

    // A frame holding Inf or NaN counts as no signal: it would poison the chroma for good.
    const bool hasSignal = std::isfinite (meanSquare) && meanSquare > signalThreshold;
    signalPresent.store (hasSignal);

    if (! hasSignal)
        return;

    juce::FloatVectorOperations::multiply (fftBuffer.data(), window.data(), sampleRing.data(), frameLength);
    juce::FloatVectorOperations::clear (fftBuffer.data() + frameLength, frameLength);
    fft.performRealOnlyForwardTransform (fftBuffer.data(), true);

    for (auto& c : chroma)
        c *= chromaDecay;

    for (int b = firstBin; b <= lastBin; ++b)
    {
        const int pitchClass = binPitchClass[(size_t) b];
        if (pitchClass < 0)
            continue;

        const float re = fftBuffer[(size_t) (2 * b)];
        const float im = fftBuffer[(size_t) (2 * b + 1)];
        chroma[(size_t) pitchClass] += binWeight[(size_t) b] * std::sqrt (re * re + im * im);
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
