#include "dsp/KeyDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int frame = KeyDetector::frameLength;

// Eight frames of a stereo A major chord with a little detuning between the channels.
juce::AudioBuffer<float> makeMusic()
{
    juce::AudioBuffer<float> audio (2, 8 * frame);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            double v = 0.0;
            for (double f : { 110.0, 220.0, 277.18, 329.63, 440.0 })
                v += std::sin (juce::MathConstants<double>::twoPi * f * (1.0 + 0.001 * ch) * i / rate);
            audio.setSample (ch, i, (float) (0.1 * v));
        }
    return audio;
}

// A detector past its warm-up, so every frame runs the scoring and the vote as well.
std::unique_ptr<KeyDetector> makeWarmDetector (juce::AudioBuffer<float>& music)
{
    auto d = std::make_unique<KeyDetector>();
    d->prepare (rate);
    for (int i = 0; i < 8; ++i)
        d->process (music);
    return d;
}

// Steady streaming in host-sized blocks: seconds of audio analysed per second of CPU.
void BM_KeyDetectorStream (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto music = makeMusic();
    auto d = makeWarmDetector (music);

    int start = 0;
    for (auto _ : state)
    {
        juce::AudioBuffer<float> block (music.getArrayOfWritePointers(), 2, start, blockSize);
        d->process (block);
        start += blockSize;
        if (start + blockSize > music.getNumSamples())
            start = 0;
    }
    benchmark::DoNotOptimize (d->detectedKey.load());

    const double seconds = (double) state.iterations() * blockSize / rate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_KeyDetectorStream)->Arg (64)->Arg (512)->Arg (4096);

// The block that completes a frame: the averaging of the block plus one frame analysis.
void BM_KeyDetectorFrameBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto music = makeMusic();
    auto d = makeWarmDetector (music);
    juce::AudioBuffer<float> lead (music.getArrayOfWritePointers(), 2, 0, frame - blockSize);
    juce::AudioBuffer<float> last (music.getArrayOfWritePointers(), 2, frame - blockSize, blockSize);

    for (auto _ : state)
    {
        state.PauseTiming();
        d->process (lead);
        state.ResumeTiming();
        d->process (last);
    }
    benchmark::DoNotOptimize (d->keyFrameCount.load());
}
BENCHMARK (BM_KeyDetectorFrameBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace
