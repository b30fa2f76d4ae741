/*
 * Times the master bus alone on stereo 512-sample blocks at 48 kHz. It runs once with the report
 * defaults and once with all four bands driven into compression and saturation. Setup runs in
 * order: the default song's report is parsed and applied, the bus is prepared, then the band
 * parameters are set. Each iteration restores the same noise and processes it in place.
 */
#include "core/MixReport.h"
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// The master as a host runs it: default report settings, every band compressing and
// saturating, a stereo block of loud noise per iteration.
void runMaster (benchmark::State& state, bool bandsWorking)
{
    QuillonPluginAudioProcessor processor;
    auto& master = *processor.masterBus;
    const auto report = juce::String::fromUTF8 (buildMixReport (SongInfo {}).c_str());
    // Index 21 of buildResultSections is the Master section, so the parsed values are taken for
    // the Master section's rows.
    master.applyReportValues (sectionValues (parseKeyValueLines (report), buildResultSections()[21]));
    master.prepare ({ fs, (juce::uint32) blockSize, 2 });

    if (bandsWorking)
        for (int k = 1; k <= 4; ++k)
            for (const auto& [suffix, value] : { std::pair { "_threshold", -30.0f }, std::pair { "_sat", 1.5f } })
            {
                auto* parameter = processor.parameters.getParameter ("master_band" + juce::String (k) + suffix);
                // Parameters take normalised values, so -30 and 1.5 go through convertTo0to1 to
                // map them into each band parameter's range.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }

    juce::AudioBuffer<float> source (2, blockSize), block (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (c, i, dist (rng));

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        master.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

static void MasterBusDefaultsStereo512 (benchmark::State& state) { runMaster (state, false); }
BENCHMARK (MasterBusDefaultsStereo512);

static void MasterBusBandsWorkingStereo512 (benchmark::State& state) { runMaster (state, true); }
BENCHMARK (MasterBusBandsWorkingStereo512);
