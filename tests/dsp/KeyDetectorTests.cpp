#include "core/PluginProcessor.h"
#include "dsp/KeyDetector.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr int frame = KeyDetector::frameLength;

const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

std::string keyName (int code)
{
    if (code < 0)
        return "none";
    return std::string (keyNames[code % 12]) + (code < 12 ? " major" : " minor");
}

// A fresh detector on the heap (it carries a few tens of kilobytes of tables).
std::unique_ptr<KeyDetector> makeDetector (double sampleRate)
{
    auto d = std::make_unique<KeyDetector>();
    d->prepare (sampleRate);
    return d;
}

void feed (KeyDetector& d, juce::AudioBuffer<float>& audio, int blockSize = 512)
{
    signals::processInBlocks (audio, blockSize, [&] (juce::AudioBuffer<float>& block) { d.process (block); });
}

juce::AudioBuffer<float> sineFrames (double frequency, double sampleRate, int samples, float amplitude = 0.5f)
{
    auto b = signals::makeBuffer (1, samples);
    signals::sine (b, frequency, sampleRate, amplitude);
    return b;
}

// An A major triad of sines (A3, C#4, E4): the plainest signal with a key (code 9).
juce::AudioBuffer<float> aMajorFrames (double sampleRate, int samples, float amplitude = 0.2f)
{
    auto b = signals::makeBuffer (1, samples);
    for (double f : { 220.0, 277.18, 329.63 })
    {
        auto partial = sineFrames (f, sampleRate, samples, amplitude);
        b.addFrom (0, 0, partial, 0, 0, samples);
    }
    return b;
}

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// One second of a chord of harmonic tones (partials 1..6 at 1/k), with short fades so
// chord changes do not click. Partials run as complex phasors: cheap and drift-free over
// a second.
juce::AudioBuffer<float> renderChord (const std::vector<int>& midiNotes, double sampleRate)
{
    const int length = (int) sampleRate;
    const int fade = (int) (0.02 * sampleRate);
    auto out = signals::makeBuffer (1, length);
    std::vector<double> mix ((size_t) length, 0.0);

    for (int note : midiNotes)
    {
        for (int k = 1; k <= 6; ++k)
        {
            const double f = midiToHz (note) * k;
            if (f >= 0.45 * sampleRate)
                break;
            const auto step = std::polar (1.0, juce::MathConstants<double>::twoPi * f / sampleRate);
            std::complex<double> z { 1.0, 0.0 };
            for (int i = 0; i < length; ++i, z *= step)
                mix[(size_t) i] += z.imag() / k;
        }
    }

    for (int i = 0; i < length; ++i)
    {
        const double envelope = juce::jmin (1.0, juce::jmin (i, length - 1 - i) / (double) fade);
        out.setSample (0, i, (float) (0.08 * envelope * mix[(size_t) i]));
    }
    return out;
}

// I-IV-V-I (i-iv-V-i in minor, with the raised leading tone), one chord a second: close
// voicing around the tonic in the octave above C3, over the chord's root an octave below.
struct Cadence
{
    std::array<juce::AudioBuffer<float>, 3> chords; // tonic, subdominant, dominant

    Cadence (int keyCode, double sampleRate)
    {
        const int t = 48 + keyCode % 12;
        const int third = keyCode < 12 ? 4 : 3;
        chords[0] = renderChord ({ t - 12, t, t + third, t + 7 }, sampleRate);
        chords[1] = renderChord ({ t - 7, t, t + 5, t + 5 + third }, sampleRate);
        chords[2] = renderChord ({ t - 5, t - 1, t + 2, t + 7 }, sampleRate);
    }

    juce::AudioBuffer<float>& chordAt (int second)
    {
        static constexpr int order[] = { 0, 1, 2, 0 };
        return chords[(size_t) order[second % 4]];
    }
};

struct State
{
    int key, frames;
    bool signal;
    bool operator== (const State& o) const { return key == o.key && frames == o.frames && signal == o.signal; }
};

void PrintTo (const State& s, std::ostream* os)
{
    *os << "{ key " << s.key << ", frames " << s.frames << ", signal " << s.signal << " }";
}

State stateOf (const KeyDetector& d) { return { d.detectedKey.load(), d.keyFrameCount.load(), d.signalPresent.load() }; }
} // namespace

// ---------------------------------------------------------------------------------------
// The scorer on synthetic chroma

TEST (KeyDetectorScore, EdgeChromas)
{
    const struct { const char* name; std::array<float, 12> chroma; int key; } cases[] = {
        { "one-hot A", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 }, 9 },
        { "C E G", { 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 }, 0 },
        { "A C E", { 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0 }, 21 },
        { "flat", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 0 },
        { "flat and tiny", { 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f }, 0 },
        { "empty", {}, -1 },
        { "below 1e-8", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 9e-9f, 0, 0 }, -1 },
        { "C E G, large", { 5e6f, 0, 0, 0, 5e6f, 0, 0, 5e6f, 0, 0, 0, 0 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyDetector::bestKey (c.chroma.data()), c.key) << c.name;
}

TEST (KeyDetectorScore, RotatedProfilesScoreOneAtTheirOwnKey)
{
    const float major[12] = { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
    const float minor[12] = { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

    for (int code = 0; code < 24; ++code)
    {
        const int root = code % 12;
        const float* profile = code < 12 ? major : minor;
        float x[12];
        for (int i = 0; i < 12; ++i)
            x[i] = profile[(i - root + 12) % 12];

        EXPECT_NEAR (KeyDetector::correlate (x, code < 12, root), 1.0f, 1e-5f) << keyName (code);
        EXPECT_EQ (KeyDetector::bestKey (x), code) << keyName (code);
    }

    const float flat[12] = { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 };
    EXPECT_EQ (KeyDetector::correlate (flat, true, 0), 0.0f);
    EXPECT_EQ (KeyDetector::correlate (flat, false, 5), 0.0f);
}

TEST (KeyDetectorScore, Vote)
{
    const struct { std::vector<int> history; int key; } cases[] = {
        { {}, -1 },
        { { -1, -1, -1 }, -1 },
        { { -1, -1, 7 }, 7 },
        { { 2, 9, 2, 9 }, 2 },
        { { 9, 2, 9, 2 }, 2 },
        { { 23, 5, 23, -1, 5, 23, -1 }, 23 },
        { { 0, 23 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyDetector::voteKey (c.history.data(), (int) c.history.size()), c.key)
            << ::testing::PrintToString (c.history);
}

// ---------------------------------------------------------------------------------------
// Frame analysis

TEST (KeyDetectorFrames, SineFillsItsPitchClass)
{
    const struct { double rate, frequency; int pitchClass; } cases[] = {
        { 44100.0, 440.0, 9 },
        { 48000.0, 440.0, 9 },      // the bins follow the prepared rate
        { 44100.0, 1000.0, 11 },
        { 96000.0, 880.0, 9 },
    };
    for (const auto& c : cases)
    {
        auto d = makeDetector (c.rate);
        auto audio = sineFrames (c.frequency, c.rate, frame);
        feed (*d, audio);

        const auto& chroma = d->getChroma();
        float total = 0.0f;
        for (float v : chroma)
            total += v;
        EXPECT_GT (chroma[(size_t) c.pitchClass] / total, 0.9f) << c.rate << " Hz rate, " << c.frequency << " Hz";
    }
}

TEST (KeyDetectorFrames, BandEdgesAreInclusive)
{
    // At 40960 Hz bin 8 is exactly 40 Hz and bin 400 exactly 2000 Hz. A sine on a bin
    // centre lands, through the Hann window, on that bin (N/4) and its two neighbours (N/8).
    constexpr double rate = 40960.0;
    // The bin weight is a Gaussian over log frequency centred near 303 Hz, 1.5 octaves wide:
    // 0.149979 at 40 Hz, 0.193582 at 1995 Hz and 0.192739 at 2000 Hz.
    const struct { double frequency; int pitchClass; double expected; } cases[] = {
        // 40 Hz is D#; its lower neighbour (35 Hz) is out of the band, its upper one (45 Hz) is F#.
        { 40.0, 3, 0.149979 * frame / 4 },
        // 2000 Hz and 1995 Hz are both B; 2005 Hz is out of the band.
        { 2000.0, 11, 0.192739 * frame / 4 + 0.193582 * frame / 8 },
    };
    for (const auto& c : cases)
    {
        auto d = makeDetector (rate);
        auto audio = sineFrames (c.frequency, rate, frame, 1.0f);
        feed (*d, audio);
        EXPECT_NEAR (d->getChroma()[(size_t) c.pitchClass], c.expected, 0.01 * c.expected) << c.frequency;
    }
}

TEST (KeyDetectorFrames, ChromaIsTheWeightedMagnitudeOfTheFramesWindowedDft)
{
    // A frame of mono noise (every bin in use, no bin dominating), against the chroma taken
    // from the DFT's definition in double precision: each bin from 40 to 2000 Hz adds its
    // magnitude times a Gaussian over log2 frequency (centre 1.6 octaves above 100 Hz, width
    // 1.5 octaves) to the pitch class of its nearest note. The detector sums in float: it
    // may differ by rounding only.
    for (double rate : { 44100.0, 48000.0 })
    {
        auto audio = signals::makeBuffer (1, frame);
        signals::noise (audio, 0.3f, 11);
        auto d = makeDetector (rate);
        feed (*d, audio, 333);
        ASSERT_EQ (d->keyFrameCount.load(), 1);

        std::array<double, 12> expected {};
        const float* x = audio.getReadPointer (0);
        for (int k = 1; k < frame / 2; ++k)
        {
            const double f = rate * k / frame;
            if (f < 40.0 || f > 2000.0)
                continue;
            std::complex<double> sum;
            for (int n = 0; n < frame; ++n)
            {
                const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / frame);
                sum += hann * x[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * ((k * n) % frame) / frame);
            }
            const double z = (std::log2 (f / 100.0) - 1.6) / 1.5;
            const int note = (int) std::lround (12.0 * std::log2 (f / 440.0)) + 9;
            expected[(size_t) ((note % 12 + 12) % 12)] += std::exp (-0.5 * z * z) * std::abs (sum);
        }

        for (int pc = 0; pc < 12; ++pc)
            EXPECT_NEAR (d->getChroma()[(size_t) pc], expected[(size_t) pc], 1.0e-6 * expected[(size_t) pc])
                << rate << " Hz, pitch class " << pc;
    }
}

TEST (KeyDetectorFrames, SignalThresholdAndSilenceChangeNothing)
{
    // Mean square of a sine is a^2 / 2; the threshold is 1e-6, i.e. a = 1.4142e-3.
    const struct { float amplitude; bool signal; } cases[] = { { 1.40e-3f, false }, { 1.43e-3f, true }, { 0.0f, false } };
    for (const auto& c : cases)
    {
        auto d = makeDetector (44100.0);
        auto audio = sineFrames (440.0, 44100.0, frame, c.amplitude);
        feed (*d, audio);
        EXPECT_EQ (d->signalPresent.load(), c.signal) << c.amplitude;
        EXPECT_EQ (d->keyFrameCount.load(), c.signal ? 1 : 0) << c.amplitude;
        EXPECT_EQ (d->getChroma()[9] > 0.0f, c.signal) << c.amplitude;
    }

    // After the warm-up, silent frames clear only the signal flag.
    auto d = makeDetector (44100.0);
    auto tone = aMajorFrames (44100.0, KeyDetector::warmUpFrames * frame);
    feed (*d, tone);
    ASSERT_EQ (stateOf (*d), (State { 9, 54, true }));
    const auto chroma = d->getChroma();

    auto silence = signals::makeBuffer (2, 3 * frame);
    feed (*d, silence, 1000);
    EXPECT_EQ (stateOf (*d), (State { 9, 54, false }));
    EXPECT_EQ (d->getChroma(), chroma);
}

TEST (KeyDetectorFrames, BadInputCountsAsNoSignal)
{
    auto d = makeDetector (44100.0);
    auto tone = aMajorFrames (44100.0, KeyDetector::warmUpFrames * frame);
    feed (*d, tone);
    const auto chroma = d->getChroma();

    for (float bad : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        auto audio = aMajorFrames (44100.0, frame);
        audio.setSample (0, 100, bad);
        feed (*d, audio);
        EXPECT_EQ (stateOf (*d), (State { 9, 54, false })) << bad;
        EXPECT_EQ (d->getChroma(), chroma) << bad;
    }

    // The detector still works afterwards.
    auto more = aMajorFrames (44100.0, frame);
    feed (*d, more);
    EXPECT_EQ (stateOf (*d), (State { 9, 55, true }));
}

TEST (KeyDetectorFrames, ChannelsAreAveraged)
{
    constexpr double rate = 44100.0;

    // Opposite channels cancel.
    {
        auto d = makeDetector (rate);
        auto audio = signals::makeBuffer (2, frame);
        signals::sine (audio, 440.0, rate, 0.5f);
        audio.applyGain (1, 0, frame, -1.0f);
        feed (*d, audio);
        EXPECT_FALSE (d->signalPresent.load());
        EXPECT_EQ (d->keyFrameCount.load(), 0);
    }

    // One loud channel of three counts a third; a view without channels feeds zeros.
    auto mono = aMajorFrames (rate, frame, 0.9f);
    auto reference = signals::makeBuffer (1, frame);
    for (int i = 0; i < frame / 2; ++i)
        reference.setSample (0, i, mono.getSample (0, i) / 3.0f);

    auto threeChannels = signals::makeBuffer (3, frame / 2);
    threeChannels.copyFrom (1, 0, mono, 0, 0, frame / 2);
    juce::AudioBuffer<float> noChannels (0, frame / 2);

    auto d = makeDetector (rate);
    feed (*d, threeChannels);
    d->process (noChannels);

    auto expected = makeDetector (rate);
    feed (*expected, reference);

    EXPECT_EQ (d->keyFrameCount.load(), 1);
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_FLOAT_EQ (d->getChroma()[(size_t) pc], expected->getChroma()[(size_t) pc]) << pc;
}

// ---------------------------------------------------------------------------------------
// Timing, history and reset

TEST (KeyDetectorTiming, FirstKeyWhenThe54thFrameWithSignalCompletes)
{
    constexpr double rate = 44100.0;
    auto d = makeDetector (rate);

    auto opening = aMajorFrames (rate, 20 * frame);
    feed (*d, opening, 999);
    EXPECT_EQ (stateOf (*d), (State { -1, 20, true }));

    // Silent frames do not count; the 300 extra samples shift the frames against the tone.
    auto silence = signals::makeBuffer (1, 2 * frame + 300);
    feed (*d, silence, 4097);
    EXPECT_EQ (stateOf (*d), (State { -1, 20, false }));

    // The frame holding the 300 silent samples has signal; 32 more complete frames and one
    // sample short of the 33rd.
    auto tone = aMajorFrames (rate, 34 * frame - 300);
    juce::AudioBuffer<float> allButOne (tone.getArrayOfWritePointers(), 1, 0, tone.getNumSamples() - 1);
    juce::AudioBuffer<float> lastSample (tone.getArrayOfWritePointers(), 1, tone.getNumSamples() - 1, 1);
    feed (*d, allButOne, 777);
    EXPECT_EQ (stateOf (*d), (State { -1, 53, true }));

    d->process (lastSample);
    EXPECT_EQ (stateOf (*d), (State { 9, 54, true }));
}

TEST (KeyDetectorTiming, HistoryVotesOverTheLastSevenResults)
{
    constexpr double rate = 44100.0;
    auto d = makeDetector (rate);
    auto tone = aMajorFrames (rate, KeyDetector::warmUpFrames * frame, 0.05f);
    feed (*d, tone);
    ASSERT_EQ (d->detectedKey.load(), 9); // a history of one A major result

    for (int i = 0; i < 6; ++i) // fill the history with seven A major results
    {
        auto more = aMajorFrames (rate, frame, 0.05f);
        feed (*d, more);
    }

    // A loud C major triad outweighs the leaky A major chroma at once: every new result is C major,
    // but the vote turns only when C holds four of the seven places.
    auto triad = signals::makeBuffer (1, frame);
    for (double f : { 261.63, 329.63, 392.0 })
    {
        auto partial = sineFrames (f, rate, frame, 30.0f);
        triad.addFrom (0, 0, partial, 0, 0, frame);
    }
    for (int i = 1; i <= 4; ++i)
    {
        feed (*d, triad);
        EXPECT_EQ (d->detectedKey.load(), i < 4 ? 9 : 0) << "C major frame " << i;
    }
}

TEST (KeyDetectorTiming, ResetShowsNothingAtOnceAndClearsAtTheNextBlock)
{
    constexpr double rate = 44100.0;
    auto d = makeDetector (rate);
    auto tone = aMajorFrames (rate, (KeyDetector::warmUpFrames + 1) * frame);
    juce::AudioBuffer<float> warm (tone.getArrayOfWritePointers(), 1, 0, 54 * frame + frame / 2);
    feed (*d, warm);
    ASSERT_EQ (stateOf (*d), (State { 9, 54, true }));

    // Requested while the host is stopped: shows no key and no signal at once.
    d->requestReset();
    EXPECT_EQ (stateOf (*d), (State { -1, 54, false }));

    // The partly filled frame goes on and is the first frame after the reset.
    juce::AudioBuffer<float> tail (tone.getArrayOfWritePointers(), 1, 54 * frame + frame / 2, frame / 2);
    feed (*d, tail);
    EXPECT_EQ (stateOf (*d), (State { -1, 1, true }));

    auto fresh = makeDetector (rate);
    juce::AudioBuffer<float> lastFrame (tone.getArrayOfWritePointers(), 1, 54 * frame, frame);
    feed (*fresh, lastFrame);
    EXPECT_EQ (d->getChroma(), fresh->getChroma());

    // Warming up again takes the full 54 frames.
    auto again = aMajorFrames (rate, 52 * frame);
    feed (*d, again);
    EXPECT_EQ (stateOf (*d), (State { -1, 53, true }));
    auto one = aMajorFrames (rate, frame);
    feed (*d, one);
    EXPECT_EQ (stateOf (*d), (State { 9, 54, true }));

    // prepare is a full reset, including the partly filled frame.
    auto half = aMajorFrames (rate, frame / 2);
    feed (*d, half);
    d->prepare (48000.0);
    EXPECT_EQ (stateOf (*d), (State { -1, 0, false }));
    feed (*d, half);
    EXPECT_EQ (d->keyFrameCount.load(), 0);
}

TEST (KeyDetectorTiming, ProcessNeverAllocates)
{
    auto d = makeDetector (48000.0);
    auto audio = aMajorFrames (48000.0, 60 * frame);
    juce::AudioBuffer<float> none (0, 64);

    AllocationGuard guard;
    feed (*d, audio, 333);
    d->requestReset();
    feed (*d, audio, 4096);
    d->process (none);
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.frees(), 0);
    EXPECT_GE (d->detectedKey.load(), 0); // the scoring and the vote ran too
}

// ---------------------------------------------------------------------------------------
// Music in known keys

TEST (KeyDetectorMusic, CadencesInAll24KeysAtBothRates)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        for (int code = 0; code < 24; ++code)
        {
            Cadence cadence (code, rate);
            auto d = makeDetector (rate);
            for (int second = 0; second < 30; ++second)
                feed (*d, cadence.chordAt (second));

            EXPECT_EQ (keyName (d->detectedKey.load()), keyName (code)) << rate << " Hz";
            EXPECT_EQ (d->keyFrameCount.load(), (int) (30 * (int) rate / frame)) << keyName (code);
        }
    }
}

TEST (KeyDetectorMusic, ResultDoesNotDependOnTheBlockSize)
{
    constexpr double rate = 44100.0;
    for (int code : { 4, 18 })
    {
        // 20 s of cadence with 2.5 s of silence in the middle.
        Cadence cadence (code, rate);
        auto audio = signals::makeBuffer (2, 20 * (int) rate);
        for (int second = 0; second < 20; ++second)
            if (second < 8 || second >= 10)
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, second * (int) rate, cadence.chordAt (second), 0, 0, (int) rate);
        audio.clear (0, 10 * (int) rate, (int) rate / 2);
        audio.clear (1, 10 * (int) rate, (int) rate / 2);

        // Reference: one block per frame, the state after each frame.
        auto referenceDetector = makeDetector (rate);
        std::vector<State> afterFrame { stateOf (*referenceDetector) };
        signals::processInBlocks (audio, frame, [&] (juce::AudioBuffer<float>& block) {
            referenceDetector->process (block);
            afterFrame.push_back (stateOf (*referenceDetector));
        });
        ASSERT_EQ (afterFrame.back().key, code);

        for (int blockSize : { 1, 441, 4097, 8193, 30000 })
        {
            auto d = makeDetector (rate);
            int position = 0;
            bool same = true;
            signals::processInBlocks (audio, blockSize, [&] (juce::AudioBuffer<float>& block) {
                d->process (block);
                position += block.getNumSamples();
                same = same && stateOf (*d) == afterFrame[(size_t) (position / frame)];
            });
            EXPECT_TRUE (same) << keyName (code) << ", blocks of " << blockSize;
            EXPECT_EQ (d->getChroma(), referenceDetector->getChroma()) << keyName (code) << ", blocks of " << blockSize;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The processor feeds the detector whatever the role

TEST (KeyDetectorInProcessor, FedOnEveryBlockWhateverTheRole)
{
    QuillonPluginAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    auto frameOfTone = [&] {
        auto b = signals::makeBuffer (channels, frame);
        signals::sine (b, 440.0, 48000.0, 0.5f);
        return b;
    };

    auto first = frameOfTone();
    signals::processInBlocks (first, 512, [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
    EXPECT_EQ (p.keyDetector.keyFrameCount.load(), 1);
    EXPECT_TRUE (p.keyDetector.signalPresent.load());

    p.activeTrackKind = ActiveTrackKind::master;
    p.publishSelection();
    auto second = frameOfTone();
    signals::processInBlocks (second, 500, [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
    EXPECT_EQ (p.keyDetector.keyFrameCount.load(), 2);

    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.keyDetector.keyFrameCount.load(), 0);
}
