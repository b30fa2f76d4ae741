/*
 * Checks how the processor keeps its selection (track kind, strip index, room index) and how its
 * saved state restores the song, the report text, the role and the master equaliser. The selection
 * tests drive selectStrip, selectMaster, selectRoom, selectActiveTrack and setReportSelection and
 * compare the whole triple after each call. The state tests save with stateOf, restore with
 * setStateInformation and check which blocks are refused and what a restore publishes as the
 * process-wide song. blockFromXml lets them feed trees the processor never wrote itself.
 */
#include "core/MixReport.h"
#include "core/PluginProcessor.h"
#include "support/ProcessorState.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

namespace
{
// An expected selection; -1 stands for no strip or no room.
struct Triple
{
    ActiveTrackKind kind;
    int strip, room;
};

// All three fields are compared together, so a stale index, such as a room index left after
// selectStrip, fails the test.
void expectSelection (const QuillonPluginAudioProcessor& p, Triple t)
{
    EXPECT_EQ (p.activeTrackKind, t.kind);
    EXPECT_EQ (p.activeStripIndex, t.strip);
    EXPECT_EQ (p.activeRoomIndex, t.room);
}

// Produces the same binary form the processor's own saves use, so XML written by hand can go
// through setStateInformation.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

TEST (Selection, OperationsSetWholeTriplesAndEndListening)
{
    QuillonPluginAudioProcessor p;
    expectSelection (p, { ActiveTrackKind::none, -1, -1 });

    // Strip 2 listens to band 0; selecting strip 5 must end that, which shows as -2 on strip 2.
    p.selectStrip (2);
    p.setStripListenBand (0);
    EXPECT_EQ (p.channelStrips[2]->listenBand.load(), 0);
    p.selectStrip (5);
    expectSelection (p, { ActiveTrackKind::channelStrip, 5, -1 });
    EXPECT_EQ (p.channelStrips[2]->listenBand.load(), -2);

    p.selectStrip (3);
    p.setStripListenBand (-1);
    // Leaving for the master also ends strip 3's listening, even though it was listening to the
    // cut bands (-1).
    p.selectMaster();
    expectSelection (p, { ActiveTrackKind::master, -1, -1 });
    EXPECT_EQ (p.channelStrips[3]->listenBand.load(), -2);

    p.selectRoom (4);
    expectSelection (p, { ActiveTrackKind::room, -1, 4 });

    p.setStripListenBand (1); // no active strip: nothing
    for (const auto& strip : p.channelStrips)
        EXPECT_EQ (strip->listenBand.load(), -2);

    p.selectStrip (20); // tolerated, names no strip
    p.setStripListenBand (1);
    expectSelection (p, { ActiveTrackKind::channelStrip, 20, -1 });
    // Index 20 names no strip, so the meter reads 0 instead of reading past the strips.
    EXPECT_EQ (p.getStripCompressorReduction(), 0.0f);

    EXPECT_EQ (p.findStripIndex ("Kick"), 6);
    // Name lookup is case-sensitive: "kick" finds nothing.
    EXPECT_EQ (p.findStripIndex ("kick"), -1);
    EXPECT_EQ (p.findRoomIndex ("Tom Room"), 3);
    EXPECT_EQ (p.findRoomIndex ("Vocal"), -1);
}

TEST (Selection, MeterAccessorsAndSolo)
{
    QuillonPluginAudioProcessor p;
    p.masterBus->bandGainReductionDb[1].store (3.5f);
    EXPECT_EQ (p.getMasterBandReduction (1), 3.5f);
    // Bands outside the range (-1 and 4 here) read 0 rather than a stored value.
    EXPECT_EQ (p.getMasterBandReduction (-1), 0.0f);
    EXPECT_EQ (p.getMasterBandReduction (4), 0.0f);
    // A processor that has processed no audio reports -70 for short-term loudness.
    EXPECT_EQ (p.getMasterShortTermLoudness(), -70.0f);
    p.selectStrip (6);
    EXPECT_EQ (p.getStripDeEsserReduction(), 0.0f); // the kick has no de-esser
    p.setMasterSoloBand (2);
    EXPECT_EQ (p.masterBus->soloBand.load(), 2);
}

TEST (Selection, SelectActiveTrackByName)
{
    QuillonPluginAudioProcessor p;
    // The rows run in order on one processor, so a name that matches nothing ("master", "Nowhere")
    // must leave the previous row's selection in place.
    const struct { const char* name; Triple expected; } cases[] = {
        { "Vocal Room", { ActiveTrackKind::room, -1, 0 } },
        { "Master", { ActiveTrackKind::master, -1, -1 } },
        { "master", { ActiveTrackKind::master, -1, -1 } },       // no such section: unchanged
        { "Tom 3", { ActiveTrackKind::channelStrip, 11, -1 } },
        { "Nowhere", { ActiveTrackKind::channelStrip, 11, -1 } }, // unchanged
        { "Snare Room", { ActiveTrackKind::room, -1, 2 } },
    };
    for (const auto& c : cases)
    {
        p.activeTrackType = c.name;
        p.selectActiveTrack();
        expectSelection (p, c.expected);
    }
}

TEST (Selection, SetReportSelectionStoresTextAndName)
{
    QuillonPluginAudioProcessor p;
    p.selectMaster();
    const auto sections = buildResultSections();
    // sections[6] is the kick's section. The text and the role go into the members and into the
    // parameter tree, but the selection stays on the master.
    p.setReportSelection ("Enek lowcut: 116 \n", sections[6]);
    EXPECT_EQ (p.reportText, "Enek lowcut: 116 \n");
    EXPECT_EQ (p.activeTrackType, "Kick");
    EXPECT_EQ (p.parameters.state["calculatorRawText"].toString(), "Enek lowcut: 116 \n");
    EXPECT_EQ (p.parameters.state["activeTrackType"].toString(), "Kick");
    expectSelection (p, { ActiveTrackKind::master, -1, -1 });
}

TEST (State, RoundTripOfSongReportRoleAndEqualiser)
{
    SharedSongScope keep;
    QuillonPluginAudioProcessor source;
    SongInfo song;
    song.tempo = 97.3;
    song.tuning = 432;
    song.keyRoot = 7;
    song.major = true;
    source.setSongInfo (song);
    const auto sections = buildResultSections();
    source.selectStrip (0);
    // The processor's own report text is passed back, so only the role changes, to sections[0]'s
    // "Vocal".
    source.setReportSelection (source.reportText, sections[0]);
    // 1234.5677f checks that the frequency comes back bit for bit and not rounded by the text
    // form.
    source.masterBus->eqFrequencyHz = { 1234.5677f, 2000.0f, 9000.0f };
    source.masterBus->eqGainDb = { -2.35f, 1.0f, 0.0f };
    const auto block = stateOf (source);

    // The shared song is cleared first, so the later checks show that the restore itself published
    // it.
    publishSharedSongInfo (SongInfo {});
    QuillonPluginAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (restored.songInfo.isSet);
    EXPECT_EQ (restored.songInfo.tempo, 97.3);
    EXPECT_EQ (restored.songInfo.tuning, 432);
    EXPECT_EQ (restored.songInfo.keyRoot, 7);
    EXPECT_TRUE (restored.songInfo.major);
    EXPECT_EQ (restored.reportText, source.reportText);
    EXPECT_EQ (restored.activeTrackType, "Vocal");
    expectSelection (restored, { ActiveTrackKind::channelStrip, 0, -1 });
    EXPECT_EQ (restored.masterBus->eqFrequencyHz[0], 1234.5677f);
    EXPECT_EQ (restored.masterBus->eqGainDb[0], -2.35f);
    EXPECT_EQ (restored.masterBus->eqFrequencyHz[2], 9000.0f);
    // A restore marks the equaliser dirty so its new values get applied.
    EXPECT_TRUE (restored.masterBus->eqDirty.load());
    EXPECT_TRUE (readSharedSongInfo().isSet); // a restored song becomes the process-wide song
    EXPECT_EQ (readSharedSongInfo().tempo, 97.3);

    // Saving again gives the same block.
    EXPECT_EQ (stateOf (restored), block);
}

TEST (State, RefusedBlocksChangeNothing)
{
    SharedSongScope keep;
    QuillonPluginAudioProcessor p;
    SongInfo song;
    song.tempo = 150.0;
    p.setSongInfo (song);
    p.activeTrackType = "Master";
    p.selectActiveTrack();
    const auto before = stateOf (p);

    auto good = before;
    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                   // empty
    // 8 bytes is the header alone: a 4-byte magic followed by the 4-byte little-endian text length
    // written below.
    bad.emplace_back (good.getData(), 8);                 // header only
    {
        auto b = good;
        static_cast<char*> (b.getData())[0] = 'X';        // wrong magic
        bad.push_back (b);
    }
    // Each of these lengths is written over the size field and must be refused: zero, and sizes
    // far beyond the block.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu })
    {
        auto b = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &le, 4);
        bad.push_back (b);
    }
    // A valid header is followed by text that does not parse.
    bad.push_back (blockFromXml ("<x/>"));
    bad.back().removeSection (8, bad.back().getSize() - 8);
    bad.back().append ("not xml <<<", 11);
    bad.emplace_back (good.getData(), good.getSize() / 2); // truncated mid-text
    const juce::String plain ("<PARAMETERS songTempo=\"90\"/>");
    bad.emplace_back (plain.toRawUTF8(), plain.getNumBytesAsUTF8()); // XML without the header

    // Every refused block must leave the saved state byte for byte unchanged, along with the
    // selection and the tempo.
    for (size_t i = 0; i < bad.size(); ++i)
    {
        p.setStateInformation (bad[i].getData(), (int) bad[i].getSize());
        EXPECT_EQ (stateOf (p), before) << "block " << i;
        expectSelection (p, { ActiveTrackKind::master, -1, -1 });
        EXPECT_EQ (p.songInfo.tempo, 150.0);
    }
}

TEST (State, SonglessStatesGiveTheDefaultSong)
{
    SharedSongScope keep;
    publishSharedSongInfo (SongInfo {});
    QuillonPluginAudioProcessor p;
    SongInfo song;
    song.tempo = 90.0;
    p.setSongInfo (song);

    // The tree stores a tuning but no tempo. It counts as songless: the earlier 90 bpm song gives
    // way to the defaults, and the stored 432 is not taken.
    const auto block = blockFromXml ("<PARAMETERS songTuning=\"432\" calculatorRawText=\"Enek lowcut: 5 \"/>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (p.songInfo.isSet);
    EXPECT_EQ (p.songInfo.tempo, 120.0);
    EXPECT_EQ (p.songInfo.tuning, 440);
    EXPECT_EQ (p.reportText, "Enek lowcut: 5 ");
    EXPECT_FALSE (readSharedSongInfo().isSet);
    EXPECT_EQ (p.masterBus->eqFrequencyHz[1], 2000.0f);
    EXPECT_EQ (p.masterBus->eqGainDb[1], 0.0f);
    EXPECT_TRUE (p.masterBus->eqDirty.load());
    // With no role stored, the selection falls back to none.
    expectSelection (p, { ActiveTrackKind::none, -1, -1 });
}

TEST (State, StoredSongIsNormalisedAndTheReportRebuilt)
{
    SharedSongScope keep;
    QuillonPluginAudioProcessor p;
    // Any root tag is accepted; the stored report text stays in the tree until written.
    const auto block = blockFromXml ("<OTHER songTempo=\"200\" songTuning=\"432\" songKeyRoot=\"14\" songKeyMajor=\"1\""
                                     " calculatorRawText=\"stale\" activeTrackType=\"Kick\"/>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (p.songInfo.isSet);
    // The stored song is normalised: tempo 200 is clamped to 180, and key root 14 wraps to 2 (14 −
    // 12).
    EXPECT_EQ (p.songInfo.tempo, 180.0);
    EXPECT_EQ (p.songInfo.keyRoot, 2);
    EXPECT_EQ (p.reportText, juce::String (buildMixReport (p.songInfo)));
    // The report is rebuilt from the song; the stale text stays only in the tree.
    EXPECT_EQ (p.parameters.state["calculatorRawText"].toString(), "stale");
    expectSelection (p, { ActiveTrackKind::channelStrip, 6, -1 });

    // A processor made later starts from the song that the restore published.
    QuillonPluginAudioProcessor later;
    EXPECT_EQ (later.songInfo.tempo, 180.0);
    EXPECT_EQ (later.songInfo.tuning, 432);
    EXPECT_EQ (later.reportText, p.reportText);
}

TEST (State, RestoredStripWithARoomSoundsAsIfTheEditorHadSelectedIt)
{
    SharedSongScope keep;
    // The vocal strip with its room audible (or, for the dry reference, silent); the state
    // names the song and the role only.
    const auto stateWithRoomLevel = [] (const char* level)
    {
        return blockFromXml (juce::String ("<PARAMETERS songTempo=\"120\" songTuning=\"440\" songKeyRoot=\"9\""
                                           " songKeyMajor=\"0\" activeTrackType=\"Vocal\">"
                                           "<PARAM id=\"vocal_roomLevel\" value=\"") + level + "\"/></PARAMETERS>");
    };
    // Renders half a second at 48 kHz of a stereo impulse at sample 100, in 256-sample views onto
    // the one buffer. Optionally it first re-applies the report's strip and room settings, as the
    // editor's selection does.
    auto render = [] (const juce::MemoryBlock& block, bool editorSelectsAgain)
    {
        QuillonPluginAudioProcessor p;
        p.setStateInformation (block.getData(), (int) block.getSize());
        if (editorSelectsAgain)
            p.applyStripRoomSettings (parseKeyValueLines (p.reportText));
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 48000 / 2);
        buffer.clear();
        buffer.setSample (0, 100, 1.0f);
        buffer.setSample (1, 100, 1.0f);
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += 256)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start,
                                           juce::jmin (256, buffer.getNumSamples() - start));
            p.processBlock (view, midi);
        }
        return buffer;
    };

    const auto withRoom = stateWithRoomLevel ("1");
    const auto restored = render (withRoom, false);
    const auto selected = render (withRoom, true);
    const auto dry = render (stateWithRoomLevel ("0"), false);

    // The room is heard: the restored render carries a reverb tail the dry one does not.
    double tailEnergy = 0.0;
    // Energy of the difference from the dry render from the impulse on; a silent room would leave
    // it near 0.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 100; i < restored.getNumSamples(); ++i)
        {
            const double d = restored.getSample (ch, i) - dry.getSample (ch, i);
            tailEnergy += d * d;
        }
    EXPECT_GT (tailEnergy, 1.0e-3) << "the restored room is silent";

    // Exact equality shows the restore already applied what the editor's re-selection would apply.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < restored.getNumSamples(); ++i)
            ASSERT_EQ (restored.getSample (ch, i), selected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
