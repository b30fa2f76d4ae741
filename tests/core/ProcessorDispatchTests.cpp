#include "core/LastSongFile.h"
#include "core/PluginProcessor.h"

#include "support/MeasuredCases.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

void runBlocks (QuillonPluginAudioProcessor& p, juce::AudioBuffer<float>& buffer, int size = blockSize)
{
    juce::MidiBuffer midi;
    signals::processInBlocks (buffer, size, [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
}

// Largest change a selection makes to a second of noise.
double changeMadeBy (const std::function<void (QuillonPluginAudioProcessor&)>& select)
{
    QuillonPluginAudioProcessor p;
    p.prepareToPlay (rate, blockSize);
    select (p);
    auto buffer = signals::makeBuffer (2, (int) rate);
    signals::noise (buffer, 0.8f, 4);
    const juce::AudioBuffer<float> input (buffer);
    runBlocks (p, buffer);
    return signals::largestDifference (buffer, input);
}

// How many processing objects show that they ran on a second of loud noise: strips by
// their compressor meter (every threshold at -40 dB), the master by its loudness meter.
double objectsThatRan (const std::function<void (QuillonPluginAudioProcessor&)>& select, int expectedStrip = -1)
{
    QuillonPluginAudioProcessor p;
    for (const auto& d : p.channelDescriptors)
        if (auto* threshold = p.parameters.getParameter (d.key + "_threshold"))
            threshold->setValueNotifyingHost (threshold->convertTo0to1 (-40.0f));
    p.prepareToPlay (rate, blockSize);
    select (p);
    auto buffer = signals::makeBuffer (2, (int) rate);
    signals::noise (buffer, 0.8f, 5);
    runBlocks (p, buffer);

    int ran = 0;
    for (size_t i = 0; i < p.channelStrips.size(); ++i)
        if (p.channelStrips[i]->compressorGainReductionDb.load() > 0.0f)
            ran += (int) i == expectedStrip ? 1 : 100; // a strip that should not have run counts heavily
    if (p.masterBus->shortTermLoudness.load() > MasterBusProcessor::loudnessFloor)
        ++ran;
    return ran;
}

double lastSongTempoAfterCalculating (double tempo)
{
    SharedSongScope keepSong;
    ConfigFolderScope folder;
    QuillonPluginAudioProcessor p;
    SongInfo song;
    song.tempo = tempo;
    p.setSongInfoAndApply (song);
    const auto stored = loadLastSong();
    return stored.isSet ? stored.tempo : -1.0;
}
} // namespace

TEST (ProcessorDispatch, MeasuredAgainstTheirNumbers)
{
    const MeasuredCase cases[] = {
        // Indexes outside the strip and room lists leave the audio as it is.
        { "strip index -1", [] { return changeMadeBy ([] (auto& p) { p.selectStrip (-1); }); }, 0.0, 0.0 },
        { "strip index 14", [] { return changeMadeBy ([] (auto& p) { p.selectStrip (14); }); }, 0.0, 0.0 },
        { "room index -1", [] { return changeMadeBy ([] (auto& p) { p.selectRoom (-1); }); }, 0.0, 0.0 },
        { "room index 7", [] { return changeMadeBy ([] (auto& p) { p.selectRoom (7); }); }, 0.0, 0.0 },
        // ... while a strip in the list does change it (the check can fail).
        { "strip index 13 changes the audio", [] { return changeMadeBy ([] (auto& p) { p.selectStrip (13); }) > 1.0e-3 ? 1.0 : 0.0; }, 1.0, 0.0 },

        // Only the selected object runs.
        { "kick selected: only the kick runs", [] { return objectsThatRan ([] (auto& p) { p.selectStrip (6); }, 6); }, 1.0, 0.0 },
        { "vocal selected: only the vocal runs", [] { return objectsThatRan ([] (auto& p) { p.selectStrip (0); }, 0); }, 1.0, 0.0 },
        { "master selected: only the master runs", [] { return objectsThatRan ([] (auto& p) { p.selectMaster(); }); }, 1.0, 0.0 },
        { "a room selected: no strip and no master runs", [] { return objectsThatRan ([] (auto& p) { p.selectRoom (2); }); }, 0.0, 0.0 },

        // A calculation saves the normalised tempo as the last song.
        { "last song tempo from 100.25", [] { return lastSongTempoAfterCalculating (100.25); }, 100.3, 1.0e-9 },
        { "last song tempo from 200", [] { return lastSongTempoAfterCalculating (200.0); }, 180.0, 0.0 },
        { "last song tempo from 96.45", [] { return lastSongTempoAfterCalculating (96.45); }, 96.5, 1.0e-9 },
    };

    expectMeasured (cases);
}

// The message thread switches between the master and an index that names no strip while
// the audio thread runs blocks: every block is processed by one selection from its first
// sample to its last (all samples passed, or practically none), and once the switching
// stops the last selection is in force from the next block.
TEST (ProcessorDispatch, ASelectionPublishedDuringABlockTakesEffectAtTheNext)
{
    QuillonPluginAudioProcessor p;
    constexpr int size = 2048;
    p.prepareToPlay (rate, size);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, passed { 0 }, processed { 0 }, mixed { 0 };

    const auto classify = [&] (juce::AudioBuffer<float>& block)
    {
        const juce::AudioBuffer<float> input (block);
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        int unchanged = 0;
        for (int n = 0; n < size; ++n)
            unchanged += block.getSample (0, n) == input.getSample (0, n) ? 1 : 0;
        if (unchanged == size)
            return 0;
        return unchanged < size / 50 ? 1 : 2;
    };

    std::thread audio ([&]
    {
        auto block = signals::makeBuffer (2, size);
        for (uint32_t seed = 1; ! stop.load() || blocks.load() < 20; ++seed)
        {
            signals::noise (block, 0.5f, seed);
            const int kind = classify (block);
            (kind == 0 ? passed : kind == 1 ? processed : mixed)++;
            ++blocks;
        }
    });

    for (int i = 0; i < 4000; ++i)
    {
        if (i % 2 == 0)
            p.selectMaster();
        else
            p.selectStrip (20);
        std::this_thread::yield();
    }
    p.selectStrip (20);
    stop = true;
    audio.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_GT (passed.load() + processed.load(), 0);

    auto block = signals::makeBuffer (2, size);
    signals::noise (block, 0.5f, 99);
    EXPECT_EQ (classify (block), 0) << "the last selection names no strip: the block passes";
    p.selectMaster();
    signals::noise (block, 0.5f, 100);
    EXPECT_EQ (classify (block), 1) << "the master, selected between blocks, runs the next one whole";
}
