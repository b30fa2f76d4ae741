// Cost of each role at 48 kHz stereo, against a reference chain of stock JUCE parts
// measured in the same run. Counters per benchmark:
//   rtf        seconds of audio processed per CPU second of processing
//   x_ref      cost per block as a multiple of the reference chain's at the same block size
//   worst_pct  the slowest single block as a percentage of its period (frame-completing
//              blocks of the key detector and the spectrum land here)
// Times are the thread's CPU time around each process call, so a shared machine's
// preemption does not count; the clock's own cost, calibrated once, is taken off the
// average (the worst block keeps it, which errs on the safe side).
#include "core/PluginProcessor.h"
#include "dsp/FiniteInput.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <ctime>
#include <vector>
#include <map>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;

std::map<int, double>& referenceNsPerBlock()
{
    static std::map<int, double> byBlockSize;
    return byBlockSize;
}

// Two seconds of noise at a mix level, cycled through block by block.
const juce::AudioBuffer<float>& sourceNoise()
{
    static const juce::AudioBuffer<float> source = [] {
        juce::AudioBuffer<float> b (channels, (int) (2 * sampleRate));
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-0.25f, 0.25f);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, dist (rng));
        return b;
    }();
    return source;
}

double threadCpuNs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e9 * (double) t.tv_sec + (double) t.tv_nsec;
}

// Median CPU cost of one pair of clock reads.
double clockPairNs()
{
    static const double ns = [] {
        std::vector<double> samples (2001);
        for (auto& sample : samples)
        {
            const double start = threadCpuNs();
            sample = threadCpuNs() - start;
        }
        std::nth_element (samples.begin(), samples.begin() + 1000, samples.end());
        return samples[1000];
    }();
    return ns;
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process, bool isReference = false)
{
    const int blockSize = (int) state.range (0);
    const auto& source = sourceNoise();
    juce::AudioBuffer<float> block (channels, blockSize);
    double totalNs = 0.0, worstNs = 0.0;
    int64_t blocks = 0;
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize);

        const double start = threadCpuNs();
        process (block);
        const double ns = threadCpuNs() - start;
        benchmark::DoNotOptimize (block.getReadPointer (0));
        totalNs += ns;
        worstNs = std::max (worstNs, ns);
        ++blocks;
    }

    const double nsPerBlock = std::max (1.0, totalNs / (double) std::max<int64_t> (1, blocks) - clockPairNs());
    const double periodNs = 1.0e9 * blockSize / sampleRate;
    if (isReference)
        referenceNsPerBlock()[blockSize] = nsPerBlock;
    state.counters["rtf"] = periodNs / nsPerBlock;
    if (const auto ref = referenceNsPerBlock().find (blockSize); ref != referenceNsPerBlock().end())
        state.counters["x_ref"] = nsPerBlock / ref->second;
    state.counters["worst_pct"] = 100.0 * worstNs / periodNs;
}

// Five biquads, a compressor and a reverb from stock JUCE parts.
void referenceChain (benchmark::State& state)
{
    using Biquad = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) state.range (0), (juce::uint32) channels };
    std::array<Biquad, 5> filters;
    const std::array<juce::dsp::IIR::Coefficients<float>::Ptr, 5> coefficients {
        juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 80.0f, 0.7f),
        juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 300.0f, 1.2f, 0.7f),
        juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 1200.0f, 1.0f, 1.4f),
        juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 4800.0f, 2.0f, 1.2f),
        juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 16000.0f, 0.7f),
    };
    for (size_t i = 0; i < filters.size(); ++i)
    {
        filters[i].state = coefficients[i];
        filters[i].prepare (processSpec);
    }
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-18.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (5.0f);
    compressor.setRelease (80.0f);
    compressor.prepare (processSpec);
    juce::dsp::Reverb reverb;
    reverb.prepare (processSpec);

    runBlocks (
        state,
        [&] (juce::AudioBuffer<float>& block) {
            juce::dsp::AudioBlock<float> audio (block);
            juce::dsp::ProcessContextReplacing<float> context (audio);
            for (auto& f : filters)
                f.process (context);
            compressor.process (context);
            reverb.process (context);
        },
        true);
}

// A role selected as the editor selects it, with the default song's report applied.
void role (benchmark::State& state, const char* section)
{
    QuillonPluginAudioProcessor processor;
    processor.setSongInfo (SongInfo {});
    processor.activeTrackType = section;
    processor.selectActiveTrack();
    processor.prepareToPlay (sampleRate, (int) state.range (0));
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
}

// The processor's guard against NaN and infinite host samples, on a clean block (the
// common case: one read of every sample).
void nonFiniteGuardAlone (benchmark::State& state)
{
    runBlocks (state, [] (juce::AudioBuffer<float>& block) {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            silenceNonFinite (block.getWritePointer (ch), block.getNumSamples());
    });
}

void keyDetectorAlone (benchmark::State& state)
{
    KeyDetector detector;
    detector.prepare (sampleRate);
    runBlocks (state, [&] (juce::AudioBuffer<float>& block) { detector.process (block); });
}
} // namespace

// The reference runs first so every later figure has its ratio.
BENCHMARK (referenceChain)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, vocal_with_room, "Vocal")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, kick, "Kick")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, snare, "Snare")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, drum_bus, "Drum Bus")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, vocal_room, "Vocal Room")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, master, "Master")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (role, none, "")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (nonFiniteGuardAlone)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (keyDetectorAlone)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
