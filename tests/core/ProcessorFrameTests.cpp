/*
 * Tests for the processor's fixed frame. They cover its identity as reported to hosts and the bus
 * layouts it accepts. They also cover how setSongInfo normalises a song and appends it and its
 * report to the state tree, how a new instance adopts a song that was already published, and plain
 * pass-through with zero latency when no role is chosen. Tests that publish or read the shared
 * song hold a SharedSongScope for their whole run.
 */
#include "core/MixReport.h"
#include "core/PluginProcessor.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

TEST (ProcessorFrame, Identity)
{
    QuillonPluginAudioProcessor p;
    EXPECT_EQ (p.getName(), "Quillon Plugin");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBusCount (true), 2);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.channelStrips.size(), 14u);
    EXPECT_EQ (p.rooms.size(), 7u);
    EXPECT_NE (p.masterBus, nullptr);
}

TEST (ProcessorFrame, BusLayouts)
{
    QuillonPluginAudioProcessor p;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();
    // From these cases, a layout is accepted only with a stereo first input and stereo output,
    // where any second input is stereo or disabled; an empty input list, a mono bus or a disabled
    // first input is refused.
    const struct { std::vector<juce::AudioChannelSet> inputs; juce::AudioChannelSet out; bool accepted; } cases[] = {
        { { stereo }, stereo, true },
        { { stereo, off }, stereo, true },
        { { stereo, stereo }, stereo, true },
        { { stereo, mono }, stereo, false },
        { { mono, off }, stereo, false },
        { { stereo, off }, mono, false },
        { { off, off }, stereo, false },
        { {}, stereo, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& in : c.inputs)
            layout.inputBuses.add (in);
        layout.outputBuses.add (c.out);
        // Prints the input bus count so a failing case can be told apart from the others.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << layout.inputBuses.size() << " inputs";
    }
}

TEST (ProcessorFrame, SetSongInfoStoresNormalisedSongAndReport)
{
    SharedSongScope keep;
    // Publishing an empty song first means the processor built next starts with no song set, as
    // the checks below expect.
    publishSharedSongInfo (SongInfo {});
    QuillonPluginAudioProcessor p;
    EXPECT_FALSE (p.songInfo.isSet);
    EXPECT_TRUE (p.reportText.isEmpty());
    EXPECT_FALSE (p.parameters.state.hasProperty ("songTempo"));

    // The property count is taken before the call, so the check below proves that exactly five
    // properties were appended after the existing ones, in this order.
    const int before = p.parameters.state.getNumProperties();
    // The song is deliberately unnormalised: tempo 96.45 becomes 96.5, tuning 441 becomes 440, key
    // root 14 becomes 2 (14 mod 12), and isSet false comes out true.
    SongInfo song;
    song.tempo = 96.45;
    song.tuning = 441;
    song.keyRoot = 14;
    song.major = true;
    song.isSet = false;
    p.setSongInfo (song);

    EXPECT_TRUE (p.songInfo.isSet);
    EXPECT_DOUBLE_EQ (p.songInfo.tempo, 96.5);
    EXPECT_EQ (p.songInfo.tuning, 440);
    EXPECT_EQ (p.songInfo.keyRoot, 2);
    EXPECT_EQ (p.reportText, juce::String (buildMixReport (p.songInfo)));
    EXPECT_EQ (p.parameters.state["calculatorRawText"].toString(), p.reportText);

    const auto& state = p.parameters.state;
    const char* added[] = { "songTempo", "songTuning", "songKeyRoot", "songKeyMajor", "calculatorRawText" };
    ASSERT_EQ (state.getNumProperties(), before + 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (state.getPropertyName (before + i).toString(), added[i]);
    EXPECT_DOUBLE_EQ ((double) state["songTempo"], 96.5);
    EXPECT_TRUE ((bool) state["songKeyMajor"]);

    // Calling again with the same song must give an identical report, so the report depends only
    // on the song.
    const auto first = p.reportText;
    p.setSongInfo (song);
    EXPECT_EQ (p.reportText, first);
    EXPECT_FALSE (readSharedSongInfo().isSet); // setSongInfo publishes nothing
}

TEST (ProcessorFrame, NewInstanceAdoptsTheSharedSong)
{
    SharedSongScope keep;
    SongInfo song;
    song.tempo = 133.3;
    song.tuning = 432;
    song.keyRoot = 4;
    song.major = false;
    song.isSet = true;
    publishSharedSongInfo (song);

    // Built after the publish, so the constructor finds the shared song; its values come back as
    // published, and the report and state text are filled without any call to setSongInfo.
    QuillonPluginAudioProcessor p;
    EXPECT_TRUE (p.songInfo.isSet);
    EXPECT_DOUBLE_EQ (p.songInfo.tempo, 133.3);
    EXPECT_EQ (p.songInfo.tuning, 432);
    EXPECT_EQ (p.songInfo.keyRoot, 4);
    EXPECT_FALSE (p.reportText.isEmpty());
    EXPECT_EQ (p.parameters.state["calculatorRawText"].toString(), p.reportText);
    EXPECT_EQ (p.activeTrackKind, ActiveTrackKind::none);
}

TEST (ProcessorFrame, NoRolePassesAudioAndLatencyStaysZero)
{
    QuillonPluginAudioProcessor p;
    // With 2048 samples per run, a block size of 17 leaves a final partial block of 8 samples
    // (2048 = 17 × 120 + 8), and a size of 1 checks one-sample blocks.
    for (int blockSize : { 1, 17, 512 })
    {
        p.prepareToPlay (48000.0, blockSize);
        EXPECT_EQ (p.getLatencySamples(), 0);

        auto buffer = signals::makeBuffer (2, 2048);
        signals::noise (buffer, 0.8f, 3);
        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        juce::MidiBuffer midi;
        signals::processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
    }

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi); // a block of zero samples is fine
}
