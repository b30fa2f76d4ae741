// A session of instances in one process, fed in lockstep with 64-sample blocks at 48 kHz
// on one thread, as a host that starts them together does. Instance 0 is the master; the
// others cycle through the strip and room sections. Every key detector completes its
// 8192-sample frame in the same block (every 128th), and the master's spectrum analyser
// completes a frame every 32nd block, so those blocks are where spikes show.
//
// Counters (times are the thread's CPU time, so preemption on a shared machine does not count):
//   median_pct       the median lockstep block (all instances) as a percentage of the period
//   key_frame_pct    the median of the blocks where the key detectors complete a frame
//   key_frame_x      key_frame_pct as a multiple of median_pct
//   master_median_us the master instance's median block
//   analyser_x       the master's blocks completing an analyser frame (and no key frame)
//                    as a multiple of its median block
//   analyser_step_x  the costliest of the master's blocks that carry a frame's transform
//                    and level steps (the blocks after the completing one), median over
//                    frames, as a multiple of its median block
//   worst_pct        the slowest lockstep block
#include "core/PluginProcessor.h"
#include "dsp/SpectrumAnalyser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int channels = 2;
constexpr int keyFrameBlocks = 8192 / blockSize;
constexpr int analyserHopBlocks = 2048 / blockSize;
constexpr int analyserStepBlocks = SpectrumAnalyser::steps * SpectrumAnalyser::sliceSpacing / blockSize;
constexpr int measuredFrames = 24;

double threadCpuNs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e9 * (double) t.tv_sec + (double) t.tv_nsec;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

std::unique_ptr<QuillonPluginAudioProcessor> makeInstance (const juce::String& section)
{
    auto p = std::make_unique<QuillonPluginAudioProcessor>();
    p->setSongInfo (SongInfo {});
    p->activeTrackType = section;
    p->selectActiveTrack();
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

void session (benchmark::State& state)
{
    const int instances = (int) state.range (0);

    std::vector<juce::String> strips;
    for (const auto& section : buildResultSections())
        if (section.name != "Master")
            strips.push_back (section.name);

    std::vector<std::unique_ptr<QuillonPluginAudioProcessor>> processors;
    processors.push_back (makeInstance ("Master"));
    for (int i = 1; i < instances; ++i)
        processors.push_back (makeInstance (strips[(size_t) (i - 1) % strips.size()]));

    // Each instance hears its own noise at a mix level.
    std::vector<juce::AudioBuffer<float>> sources;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.25f, 0.25f);
    for (int i = 0; i < instances; ++i)
    {
        juce::AudioBuffer<float> b (channels, keyFrameBlocks * blockSize);
        for (int ch = 0; ch < channels; ++ch)
            for (int s = 0; s < b.getNumSamples(); ++s)
                b.setSample (ch, s, dist (rng));
        sources.push_back (std::move (b));
    }

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    const double periodNs = 1.0e9 * blockSize / sampleRate;

    auto runBlock = [&] (int index, double& masterNs) {
        const int offset = (index % keyFrameBlocks) * blockSize;
        double totalNs = 0.0;
        for (int i = 0; i < instances; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, sources[(size_t) i], ch, offset, blockSize);
            const double start = threadCpuNs();
            processors[(size_t) i]->processBlock (block, midi);
            const double ns = threadCpuNs() - start;
            benchmark::DoNotOptimize (block.getReadPointer (0));
            totalNs += ns;
            if (i == 0)
                masterNs = ns;
        }
        return totalNs;
    };

    // Settle every chain (and warm the caches) over one key frame before measuring.
    double ignored = 0.0;
    for (int b = 0; b < keyFrameBlocks; ++b)
        runBlock (b, ignored);

    for (auto _ : state)
    {
        std::vector<double> all, keyFrame, masterAll, masterAnalyser, masterSteps;
        double costliestStep = 0.0;
        double worst = 0.0;
        for (int b = 0; b < measuredFrames * keyFrameBlocks; ++b)
        {
            double masterNs = 0.0;
            const double ns = runBlock (b, masterNs);
            const bool completesKeyFrame = b % keyFrameBlocks == keyFrameBlocks - 1;
            const bool completesAnalyserFrame = b % analyserHopBlocks == analyserHopBlocks - 1;

            all.push_back (ns);
            masterAll.push_back (masterNs);
            worst = std::max (worst, ns);
            if (completesKeyFrame)
                keyFrame.push_back (ns);
            else if (completesAnalyserFrame)
                masterAnalyser.push_back (masterNs);

            // The steps run in the blocks after a completing one (a key frame's block too).
            const int sinceCompletion = b % analyserHopBlocks;
            if (b >= analyserHopBlocks && sinceCompletion < analyserStepBlocks && ! completesKeyFrame)
                costliestStep = std::max (costliestStep, masterNs);
            if (b >= analyserHopBlocks && sinceCompletion == analyserStepBlocks - 1)
            {
                masterSteps.push_back (costliestStep);
                costliestStep = 0.0;
            }
        }

        const double medianNs = median (all);
        const double keyFrameNs = median (keyFrame);
        const double masterMedianNs = median (masterAll);
        state.counters["median_pct"] = 100.0 * medianNs / periodNs;
        state.counters["key_frame_pct"] = 100.0 * keyFrameNs / periodNs;
        state.counters["key_frame_x"] = keyFrameNs / medianNs;
        state.counters["master_median_us"] = masterMedianNs / 1000.0;
        state.counters["analyser_x"] = median (masterAnalyser) / masterMedianNs;
        state.counters["analyser_step_x"] = median (masterSteps) / masterMedianNs;
        state.counters["worst_pct"] = 100.0 * worst / periodNs;
    }
}
} // namespace

BENCHMARK (session)->Arg (1)->Arg (8)->Arg (32)->Iterations (1)->Repetitions (3)->Unit (benchmark::kMillisecond);


namespace
{
// One analyser hop of 2048 samples pushed, ending in a frame: transform, levels, smoothing
// and the hand-over.
void analyserHop (benchmark::State& state)
{
    auto analyser = std::make_unique<SpectrumAnalyser>();
    analyser->reset (sampleRate);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.25f, 0.25f);
    std::vector<float> feed ((size_t) SpectrumAnalyser::numBins);
    for (auto& s : feed)
        s = dist (rng);
    std::vector<float> collected ((size_t) SpectrumAnalyser::numBins);
    for (auto _ : state)
    {
        for (float s : feed)
            analyser->push (s);
        analyser->takeSpectrum (collected.data());
    }
}
} // namespace
BENCHMARK (analyserHop)->Unit (benchmark::kMicrosecond);
