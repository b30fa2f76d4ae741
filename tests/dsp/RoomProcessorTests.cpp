/*
 * Tests the room processor, which applies a predelay, a reverb, a low and high cut, and ducking
 * against levels that other channels publish. Each room is set up from a descriptor and fed
 * key/value rows through applyReportValues. It may be prepared after values arrive, and then
 * processes audio block by block. The ducking levels live in SharedChannelLevels, which is state
 * shared by every test; the fixture resets it before and after each test so a level published in
 * one test cannot reach the next. measuredPredelay checks the predelay on the audio path by
 * subtracting the reverb's first comb from an impulse's first output.
 */
#include "core/Descriptors.h"
#include "core/MixReport.h"
#include "core/PluginProcessor.h"
#include "core/ReportValues.h"
#include "dsp/RoomProcessor.h"
#include "dsp/SharedChannelLevels.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Finds a descriptor by key with a linear search. An unknown key records a failure and returns a
// default descriptor, so the test goes on and reports its own failures as well.
RoomDescriptor roomDescriptor (const juce::String& key)
{
    for (const auto& d : buildRoomDescriptors())
        if (d.key == key)
            return d;
    ADD_FAILURE() << "no room " << key;
    return {};
}

// Lists only the five envelopes. The snare's duck frequency is a separate value, which
// resetSharedLevels sets by itself.
std::array<std::atomic<float>*, 5> allEnvelopes()
{
    return { &SharedChannelLevels::snareEnvelope, &SharedChannelLevels::vocalEnvelope,
             &SharedChannelLevels::instrumentBusEnvelope, &SharedChannelLevels::drumBusEnvelope,
             &SharedChannelLevels::melodyBusEnvelope };
}

// Every TEST_F here starts and ends with every envelope at 0 and the duck frequency at 5000 Hz.
class RoomTest : public ::testing::Test
{
protected:
    void SetUp() override { resetSharedLevels(); }
    void TearDown() override { resetSharedLevels(); }

    static void resetSharedLevels()
    {
        for (auto* level : allEnvelopes())
            SharedChannelLevels::publish (*level, 0.0f);
        SharedChannelLevels::publish (SharedChannelLevels::snareDuckFrequencyHz, 5000.0f);
    }

    // A sample rate of zero or less skips prepare and returns an unprepared room. The
    // channel-count and re-prepare tests use this.
    std::unique_ptr<RoomProcessor> makeRoom (const juce::String& key, double fs = 44100.0, int channels = 2,
                                             int blockSize = 512)
    {
        auto room = std::make_unique<RoomProcessor> (roomDescriptor (key), state);
        if (fs > 0.0)
            room->prepare ({ fs, (juce::uint32) blockSize, (juce::uint32) channels });
        return room;
    }

    // The room reads no parameter; the plug-in's own state stands in for any.
    QuillonPluginAudioProcessor processor;
    // Declared after processor, so it binds to a member that is already built; swapping these two
    // fields would bind it before the processor exists.
    juce::AudioProcessorValueTreeState& state = processor.parameters;
};

// The reverb's shortest comb, where an impulse first comes out of it (the right channel's
// combs are 23 samples longer at 44.1 kHz).
int firstCombSamples (double fs, int channel)
{
    // The (int) cast turns fs into an integer before the scaling. At 48 kHz, left gives 48000 ×
    // 1116 / 44100 = 1214 and right gives 48000 × 1139 / 44100 = 1239, both after integer
    // division.
    return ((int) fs * (1116 + 23 * channel)) / 44100;
}

// The predelay the audio path shows: an impulse's first output on each stereo channel,
// less the reverb's first comb. Returns -1 when the two channels disagree. The threshold
// sits far below that first output and far above a dying tail's rounding floor.
int measuredPredelay (RoomProcessor& room, double fs)
{
    // 0.3 s covers the longest predelay expected here, the 0.25 s clamp (11025 samples at 44.1
    // kHz, 24000 at 96 kHz). The extra two combs leave room for the reverb's first output after
    // it.
    auto buffer = signals::makeBuffer (2, (int) (fs * 0.3) + 2 * firstCombSamples (fs, 1));
    signals::impulse (buffer);
    signals::processInBlocks (buffer, 512, [&] (auto& block) { room.process (block); });
    const int left = signals::firstNonZero (buffer, 0, 1.0e-4f) - firstCombSamples (fs, 0);
    const int right = signals::firstNonZero (buffer, 1, 1.0e-4f) - firstCombSamples (fs, 1);
    // Every expected predelay is at least 1, so a -1 from channels that disagree fails any
    // equality check.
    return left == right ? left : -1;
}

// Builds a report from literal row/text pairs, such as a section parsed from a mix report would
// give.
ReportValues rows (std::initializer_list<std::pair<const char*, const char*>> list)
{
    ReportValues values;
    for (const auto& [row, text] : list)
        values[row] = text;
    return values;
}
} // namespace

// The room's ducking source is published at 0.7. With no input, neither the reverb nor the ducking
// may add anything, so the output must be exactly zero.
TEST_F (RoomTest, SilenceGivesExactZeros)
{
    SharedChannelLevels::publish (SharedChannelLevels::vocalEnvelope, 0.7f);
    auto room = makeRoom ("vocalRoom");
    room->applyReportValues (rows ({ { "predelay", "12" }, { "decay", "300" } }));

    auto buffer = signals::makeBuffer (2, 44100);
    signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });
    EXPECT_EQ (signals::peak (buffer, 0), 0.0);
    EXPECT_EQ (signals::peak (buffer, 1), 0.0);
}

TEST_F (RoomTest, TailDecaysWithoutSubnormals)
{
    // No denormal guard here on purpose: the stages must not need one to stay clean. The
    // reverb's own anti-denormal rounding leaves a floor near -123 dBFS rather than zero.
    auto room = makeRoom ("drumRoom");
    // A 500 ms decay is the longest the room-size mapping distinguishes, so this gives the longest
    // tail.
    room->applyReportValues (rows ({ { "decay", "500" } }));

    auto buffer = signals::makeBuffer (2, 44100 * 10);
    signals::impulse (buffer);
    signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });
    EXPECT_GT (signals::peak (buffer, 0), 0.0);
    EXPECT_EQ (signals::countNonFinite (buffer), 0);
    EXPECT_EQ (signals::countSubnormal (buffer), 0);
    // From five seconds on, both channels must be below -110 dB. That is still above the -123 dBFS
    // floor the rounding leaves.
    EXPECT_LT (signals::toDb (signals::peak (buffer, 0, 44100 * 5)), -110.0);
    EXPECT_LT (signals::toDb (signals::peak (buffer, 1, 44100 * 5)), -110.0);
}

// Each case feeds its predelay rows in order. The room's reported sample count and the delay
// measured on audio must both match the expected count.
TEST_F (RoomTest, PredelayFromReportRows)
{
    const struct
    {
        double fs;
        std::vector<const char*> predelayRows; // applied in turn; nullptr = row absent
        int expectedSamples;
    } cases[] = {
        { 44100.0, {}, 1 },                    // defaults until values arrive
        { 44100.0, { "20" }, 882 },
        { 48000.0, { "20" }, 960 },
        { 48000.0, { "10.4" }, 499 },          // 499.2
        { 44100.0, { "0" }, 1 },
        { 44100.0, { "0", "" }, 1 },           // empty keeps the previous 0
        { 44100.0, { "20", "" }, 882 },
        { 44100.0, { "20", nullptr }, 882 },
        { 44100.0, { "not a number" }, 1 },    // reads as 0
        { 44100.0, { "-30" }, 1 },
        { 44100.0, { "1e30" }, 11025 },        // a foreign report: clamped to the longest line
        { 96000.0, { "1e30" }, 24000 },
    };
    for (const auto& c : cases)
    {
        auto room = makeRoom ("instrumentRoom", c.fs);
        // A nullptr applies a report that has a decay row but no predelay row. This shows that a
        // missing row keeps the previous predelay.
        for (const char* text : c.predelayRows)
            room->applyReportValues (text != nullptr ? rows ({ { "predelay", text } }) : rows ({ { "decay", "90" } }));

        // At 44.1 kHz, 20 ms is 882 samples. Zero, negative and unreadable values all end at 1
        // sample. 1e30 clamps to 0.25 s, which is 11025 samples at 44.1 kHz and 24000 at 96 kHz.
        EXPECT_EQ (room->getPredelaySamples(), c.expectedSamples) << c.fs << " " << c.predelayRows.size();
        EXPECT_EQ (measuredPredelay (*room, c.fs), c.expectedSamples) << c.fs << " " << c.predelayRows.size();
    }
}

TEST_F (RoomTest, PredelayKeepsItsTimeWhenPreparedAgain)
{
    // Values applied before the first prepare (a restored state) and a later change of
    // sample rate both keep the predelay in milliseconds.
    auto room = makeRoom ("vocalRoom", 0.0);
    // These values arrive while the room has never been prepared.
    room->applyReportValues (rows ({ { "predelay", "20" } }));
    room->prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (measuredPredelay (*room, 48000.0), 960);

    // A new rate must turn the same 20 ms into 882 samples, not keep the 960 from 48 kHz.
    room->prepare ({ 44100.0, 256, 2 });
    EXPECT_EQ (measuredPredelay (*room, 44100.0), 882);

    // A change of block size alone must leave the predelay unchanged.
    room->prepare ({ 44100.0, 1024, 2 });
    EXPECT_EQ (measuredPredelay (*room, 44100.0), 882);
}

TEST_F (RoomTest, RoomSizeFollowsDecay)
{
    // The cases fit a line from 0.05 at 27 ms to 0.65 at 423 ms, clamped outside that range. 225
    // ms lies halfway, so it gives 0.35.
    const struct { float decayMs; float roomSize; } cases[] = {
        { -5.0f, 0.05f }, { 0.0f, 0.05f }, { 27.0f, 0.05f }, { 225.0f, 0.35f },
        { 423.0f, 0.65f }, { 500.0f, 0.65f }, { 1.0e30f, 0.65f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (RoomProcessor::roomSizeForDecay (c.decayMs), c.roomSize, 1.0e-6f) << c.decayMs;

    // And the reverb hears it: a long decay leaves more tail half a second on.
    auto tailRms = [this] (const char* decay)
    {
        auto room = makeRoom ("melodyRoom");
        room->applyReportValues (rows ({ { "decay", decay }, { "predelay", "1" } }));
        auto buffer = signals::makeBuffer (2, 44100);
        signals::impulse (buffer);
        signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });
        // Measures RMS over the second half-second only, where the early reflections are gone and
        // the decay dominates.
        return signals::rms (buffer, 0, 22050, 22050);
    };
    // The 500 ms tail must be more than 20 dB louder than the 0 ms tail.
    EXPECT_GT (signals::toDb (tailRms ("500")), signals::toDb (tailRms ("0")) + 20.0);
}

TEST_F (RoomTest, RowsOfTheReport)
{
    // Builds the mix report for a default SongInfo, parses its key/value lines, and runs each
    // result section that names a room through that room.
    const auto all = parseKeyValueLines (juce::String (buildMixReport (SongInfo {})));
    for (const auto& section : buildResultSections())
    {
        const auto descriptors = buildRoomDescriptors();
        const auto it = std::find_if (descriptors.begin(), descriptors.end(),
                                      [&] (const RoomDescriptor& d) { return d.name == section.name; });
        if (it == descriptors.end())
            continue;

        const auto values = sectionValues (all, section);
        auto room = makeRoom (it->key);
        room->applyReportValues (values);

        // Only the backing-vocal room's section uses capitalised row names. The snare and tom
        // rooms are expected to keep their defaults: 10 ms, 100 ms, 100 Hz and 8000 Hz.
        const bool capitalised = it->key == "backingVocalRoom";
        const bool noBlock = it->key == "snareRoom" || it->key == "tomRoom";
        const float predelay = noBlock ? 10.0f : floatValueOr (values, capitalised ? "Predelay" : "predelay", -1.0f);
        const float decay = noBlock ? 100.0f : floatValueOr (values, capitalised ? "Decay" : "decay", -1.0f);
        const float lowCut = noBlock ? 100.0f : floatValueOr (values, capitalised ? "Room Low Cut" : "room lowcut", -1.0f);
        const float highCut = noBlock ? 8000.0f : floatValueOr (values, capitalised ? "Room High Cut" : "room highcut", -1.0f);
        EXPECT_GT (predelay, 0.0f) << section.name;
        EXPECT_EQ (room->getPredelayMs(), predelay) << section.name;
        EXPECT_EQ (room->getDecayMs(), decay) << section.name;
        EXPECT_EQ (room->getLowCutHz(), lowCut) << section.name;
        EXPECT_EQ (room->getHighCutHz(), highCut) << section.name;
        // At 44.1 samples per millisecond, a 20 ms predelay must measure 882 samples on the audio
        // path.
        EXPECT_EQ (measuredPredelay (*room, 44100.0), (int) std::lround (predelay * 44.1)) << section.name;
    }

    // Only the backing-vocal room reads the capitalised rows.
    const auto capitalisedRows = rows ({ { "Predelay", "40" }, { "Decay", "400" }, { "Room Low Cut", "300" },
                                         { "Room High Cut", "3000" } });
    // The vocal and drum rooms ignore the capitalised rows and keep their defaults.
    for (const char* key : { "vocalRoom", "backingVocalRoom", "drumRoom" })
    {
        auto room = makeRoom (key);
        room->applyReportValues (capitalisedRows);
        const bool reads = juce::String (key) == "backingVocalRoom";
        EXPECT_EQ (room->getPredelayMs(), reads ? 40.0f : 10.0f) << key;
        EXPECT_EQ (room->getDecayMs(), reads ? 400.0f : 100.0f) << key;
        EXPECT_EQ (room->getLowCutHz(), reads ? 300.0f : 100.0f) << key;
        EXPECT_EQ (room->getHighCutHz(), reads ? 3000.0f : 8000.0f) << key;
    }
}

TEST_F (RoomTest, FiltersShapeTheReverb)
{
    // A narrow pass band (low cut 1 kHz, high cut 1.2 kHz) against the defaults: the reverb
    // of noise loses its lows and highs.
    auto levels = [this] (const ReportValues& values)
    {
        auto room = makeRoom ("vocalRoom");
        room->applyReportValues (values);
        auto buffer = signals::makeBuffer (2, 44100);
        signals::noise (buffer, 0.5f);
        signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });
        // Reads channel 0's level at 100 Hz (below the band), 1100 Hz (inside it) and 12 kHz
        // (above it).
        return std::array<double, 3> { signals::levelAtFrequencyDb (buffer, 0, 100.0, 44100.0, 22050),
                                       signals::levelAtFrequencyDb (buffer, 0, 1100.0, 44100.0, 22050),
                                       signals::levelAtFrequencyDb (buffer, 0, 12000.0, 44100.0, 22050) };
    };
    const auto open = levels (rows ({ { "room lowcut", "20" }, { "room highcut", "20000" } }));
    const auto narrow = levels (rows ({ { "room lowcut", "1000" }, { "room highcut", "1200" } }));
    // Lows must fall by more than 25 dB and highs by more than 12 dB. The 1100 Hz level, inside
    // the band, may fall by no more than 9 dB.
    EXPECT_LT (narrow[0] - open[0], -25.0);
    EXPECT_LT (narrow[2] - open[2], -12.0);
    EXPECT_GT (narrow[1] - open[1], -9.0);
}

TEST_F (RoomTest, ForeignValuesStayFinite)
{
    // Huge, negative, zero and above-Nyquist values for each row.
    const ReportValues cases[] = {
        rows ({ { "predelay", "1e300" }, { "decay", "1e300" }, { "room lowcut", "1e300" }, { "room highcut", "1e300" } }),
        rows ({ { "predelay", "-1e300" }, { "decay", "-1e300" }, { "room lowcut", "-1e300" }, { "room highcut", "-1e300" } }),
        rows ({ { "room lowcut", "0" }, { "room highcut", "0" } }),
        rows ({ { "room lowcut", "30000" }, { "room highcut", "30000" } }),
    };
    for (const auto& values : cases)
    {
        auto room = makeRoom ("drumRoom");
        room->applyReportValues (values);
        // Even a predelay of 1e300 must stay within the 11025-sample cap at 44.1 kHz.
        EXPECT_LE (room->getPredelaySamples(), 11025);
        auto buffer = signals::makeBuffer (2, 44100);
        signals::noise (buffer);
        signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });
        EXPECT_EQ (signals::countNonFinite (buffer), 0);
        // The output must stay finite and bounded for input noise of about unit level.
        EXPECT_LT (signals::peak (buffer, 0), 100.0);
    }
}

TEST_F (RoomTest, ChannelCounts)
{
    // Reverb on one or two channels only; a three-channel buffer gets predelay and filters
    // alone; channels beyond those prepared, or everything before prepare, pass untouched.
    const struct
    {
        // With a count of zero, makeRoom is given a rate of 0, so the room is never prepared.
        int preparedChannels;   // 0: never prepared
        int bufferChannels;
        // 1116 is the left channel's first comb at 44.1 kHz. With three channels the first output
        // comes at the predelay alone, because no reverb runs.
        int firstOutput;        // expected first non-zero output on channel 0 (predelay 100 samples)
        int untouchedFrom;      // first channel that must come out bit-identical
    } cases[] = {
        { 1, 1, 100 + 1116, 1 },
        { 2, 2, 100 + 1116, 2 },
        { 3, 3, 100, 3 },
        { 1, 2, 100 + 1116, 1 },
        { 2, 4, 100 + 1116, 2 },
        { 0, 2, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto room = makeRoom ("snareRoom", c.preparedChannels > 0 ? 44100.0 : 0.0, c.preparedChannels);
        // 2.2676 ms × 44.1 = 100.0 samples.
        room->applyReportValues (rows ({ { "predelay", "2.2676" } })); // 100 samples

        auto buffer = signals::makeBuffer (c.bufferChannels, 4096);
        signals::impulse (buffer);
        juce::AudioBuffer<float> input (buffer);
        signals::processInBlocks (buffer, 512, [&] (auto& block) { room->process (block); });

        // Channel 0's first output must come after exactly the predelay, plus the first comb
        // wherever the reverb runs.
        EXPECT_EQ (signals::firstNonZero (buffer, 0), c.firstOutput) << c.preparedChannels << "/" << c.bufferChannels;
        for (int ch = c.untouchedFrom; ch < c.bufferChannels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch;
    }
}

TEST_F (RoomTest, DucksAgainstItsSourceOnly)
{
    const struct { const char* key; std::atomic<float>* source; } cases[] = {
        { "vocalRoom", &SharedChannelLevels::vocalEnvelope },
        { "instrumentRoom", &SharedChannelLevels::instrumentBusEnvelope },
        { "drumRoom", &SharedChannelLevels::drumBusEnvelope },
        { "melodyRoom", &SharedChannelLevels::melodyBusEnvelope },
        { "snareRoom", nullptr },
        { "tomRoom", nullptr },
        { "backingVocalRoom", nullptr },
    };
    // 441 samples is 10 ms at 44.1 kHz, so each block is one 10 ms step of the envelope.
    const int blockSize = 441;
    for (const auto& c : cases)
    {
        auto reference = makeRoom (c.key, 44100.0, 2, blockSize);
        auto ducked = makeRoom (c.key, 44100.0, 2, blockSize);
        auto ref = signals::makeBuffer (2, 44100 * 2);
        signals::noise (ref, 0.5f);
        auto out = ref;

        // The reference runs with every level at zero, so it never ducks.
        resetSharedLevels();
        signals::processInBlocks (ref, blockSize, [&] (auto& block) { reference->process (block); });

        // A ducking room sees only its own source at full scale; the others see every level there.
        if (c.source != nullptr)
            SharedChannelLevels::publish (*c.source, 1.0f);
        else
            for (auto* level : allEnvelopes())
                SharedChannelLevels::publish (*level, 1.0f);

        std::vector<double> gainDb;
        signals::processInBlocks (out, blockSize, [&] (auto& block)
        {
            ducked->process (block);
            // The block is a view into out, so the pointer difference gives its offset for reading
            // the same range from ref.
            const int start = (int) (block.getReadPointer (0) - out.getReadPointer (0));
            gainDb.push_back (signals::toDb (signals::rms (out, 0, start, blockSize) / signals::rms (ref, 0, start, blockSize)));
        });

        // Rooms without a source must match the reference bit for bit, even with every level at
        // 1.0.
        if (c.source == nullptr)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (ch, i), ref.getSample (ch, i)) << c.key;
            continue;
        }
        // 50 ms attack: 1 - 1/e of the way after five 10 ms blocks; the full 6 dB once settled.
        EXPECT_NEAR (gainDb[4], -6.0 * (1.0 - std::exp (-1.0)), 0.01) << c.key;
        EXPECT_NEAR (gainDb.back(), -6.0, 0.01) << c.key;
        // From sample 44100 on, the right channel must sit a settled 6 dB down as well, so both
        // channels are ducked.
        EXPECT_NEAR (signals::toDb (signals::rms (out, 1, 44100) / signals::rms (ref, 1, 44100)), -6.0, 0.01) << c.key;
    }
}

TEST_F (RoomTest, DuckReleasesOverFourHundredMilliseconds)
{
    // The vocal room against a room that never ducks, fed the same noise block by block.
    const int blockSize = 441;
    // The snare room never ducks, so it gives the undelayed reference for each block.
    auto room = makeRoom ("vocalRoom", 44100.0, 2, blockSize);
    auto reference = makeRoom ("snareRoom", 44100.0, 2, blockSize);
    auto buffer = signals::makeBuffer (2, blockSize);
    auto refBuffer = signals::makeBuffer (2, blockSize);
    // Each call draws fresh noise with the next seed, feeds the same samples to both rooms, and
    // returns the ducked room's level relative to the reference.
    auto runBlock = [&, seed = 1u] () mutable
    {
        signals::noise (buffer, 0.5f, seed++);
        refBuffer.makeCopyOf (buffer);
        room->process (buffer);
        reference->process (refBuffer);
        return signals::toDb (signals::rms (buffer, 0) / signals::rms (refBuffer, 0));
    };

    SharedChannelLevels::publish (SharedChannelLevels::vocalEnvelope, 1.0f);
    // 200 blocks (two seconds at full source level) settle the duck at -6 dB before the release
    // starts.
    for (int i = 0; i < 200; ++i)
        runBlock();

    // The source stops; the envelope falls by 1/e in 400 ms (40 blocks of 10 ms).
    SharedChannelLevels::publish (SharedChannelLevels::vocalEnvelope, 0.0f);
    double gainDb = 0.0;
    for (int i = 0; i < 40; ++i)
        gainDb = runBlock();
    // After 40 blocks, -6 × e⁻¹ ≈ -2.21 dB of duck remains.
    EXPECT_NEAR (gainDb, -6.0 * std::exp (-1.0), 0.01);
}

// Values are applied before the guard starts counting. Inside it, process runs on mono, stereo and
// four-channel buffers against a room prepared for two channels, with ducking active, and must
// neither allocate nor free.
TEST_F (RoomTest, ProcessNeverAllocates)
{
    SharedChannelLevels::publish (SharedChannelLevels::melodyBusEnvelope, 0.8f);
    auto room = makeRoom ("melodyRoom", 48000.0, 2, 512);
    auto stereo = signals::makeBuffer (2, 512);
    auto mono = signals::makeBuffer (1, 512);
    auto wide = signals::makeBuffer (4, 512);
    signals::noise (stereo);

    room->applyReportValues (rows ({ { "predelay", "35" }, { "decay", "300" }, { "room lowcut", "150" },
                                     { "room highcut", "6000" } }));
    AllocationGuard guard;
    for (int i = 0; i < 50; ++i)
    {
        room->process (stereo);
        room->process (mono);
        room->process (wide);
    }
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.frees(), 0);
}

TEST_F (RoomTest, HandOverUnderTwoThreads)
{
    // The message thread applies reports while the audio thread processes; every block
    // must come out finite, and the last report is the one the audio thread ends with.
    auto room = makeRoom ("vocalRoom", 44100.0, 2, 256);
    std::atomic<bool> messageThreadDone { false };
    std::atomic<int> blocksDuringReports { 0 };
    std::atomic<int> nonFinite { 0 };

    std::thread audio ([&]
    {
        auto buffer = signals::makeBuffer (2, 256);
        uint32_t seed = 1;
        while (! messageThreadDone.load())
        {
            signals::noise (buffer, 0.5f, seed++);
            room->process (buffer);
            nonFinite += signals::countNonFinite (buffer);
            ++blocksDuringReports;
        }
    });

    // Waits until the audio thread has finished a block, so the reports below overlap processing.
    while (blocksDuringReports.load() == 0)
        std::this_thread::yield();

    // Alternates two full sets of rows 2000 times, so a block can see one set while the next is
    // being applied.
    for (int i = 0; i < 2000; ++i)
    {
        const bool odd = (i % 2) != 0;
        room->applyReportValues (rows ({ { "predelay", odd ? "30" : "5" }, { "decay", odd ? "400" : "40" },
                                         { "room lowcut", odd ? "80" : "400" }, { "room highcut", odd ? "9000" : "3000" } }));
    }
    // The last report sets only the predelay, to 20 ms, which is 882 samples at 44.1 kHz.
    room->applyReportValues (rows ({ { "predelay", "20" } }));
    messageThreadDone = true;
    audio.join();

    // Let the reverb's tail die away so the impulse shows the adopted predelay.
    auto silence = signals::makeBuffer (2, 44100 * 4);
    signals::processInBlocks (silence, 256, [&] (auto& block) { room->process (block); });

    EXPECT_GT (blocksDuringReports.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    // After the four seconds of silence, the impulse must show the last report's predelay, not one
    // from the alternating sets.
    EXPECT_EQ (measuredPredelay (*room, 44100.0), 882);
}

// Pins which channel writes each envelope and which room reads it. Any channel or room listed with
// nullptr must get nullptr back.
TEST (SharedChannelLevels, WhoWritesAndWhoReads)
{
    const struct { const char* channelKey; std::atomic<float>* written; } writers[] = {
        { "snare", &SharedChannelLevels::snareEnvelope },
        { "vocal", &SharedChannelLevels::vocalEnvelope },
        { "instrumentBus", &SharedChannelLevels::instrumentBusEnvelope },
        { "drumBus", &SharedChannelLevels::drumBusEnvelope },
        { "melodyBus", &SharedChannelLevels::melodyBusEnvelope },
        { "kick", nullptr }, { "bass", nullptr }, { "backingVocalBus", nullptr }, { "hihat", nullptr },
        { "tom1", nullptr }, { "tom4", nullptr }, { "overhead", nullptr }, { "master", nullptr },
    };
    for (const auto& w : writers)
        EXPECT_EQ (SharedChannelLevels::envelopeWrittenByChannel (w.channelKey), w.written) << w.channelKey;

    const struct { const char* roomKey; const std::atomic<float>* read; } readers[] = {
        { "vocalRoom", &SharedChannelLevels::vocalEnvelope },
        { "instrumentRoom", &SharedChannelLevels::instrumentBusEnvelope },
        { "drumRoom", &SharedChannelLevels::drumBusEnvelope },
        { "melodyRoom", &SharedChannelLevels::melodyBusEnvelope },
        { "backingVocalRoom", nullptr }, { "snareRoom", nullptr }, { "tomRoom", nullptr },
    };
    for (const auto& r : readers)
        EXPECT_EQ (SharedChannelLevels::envelopeReadByRoom (r.roomKey), r.read) << r.roomKey;
}
