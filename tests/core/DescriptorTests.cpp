/*
 * Checks the channel and room descriptors and the result sections against literal tables: fourteen
 * channels, seven rooms and twenty-two sections, where sections 0 to 13 follow the channels, 14 to
 * 20 the rooms and 21 is Master. Each channel's band lists and processor flags are flattened to
 * space-joined strings, so one comparison covers a whole list.
 */
#include "core/Descriptors.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// Joins band ids with single spaces; an empty band list gives an empty string, which the table
// writes as "".
juce::String joinIds (const std::vector<ChannelBand>& bands)
{
    juce::StringArray ids;
    for (const auto& band : bands)
        ids.add (band.id);
    return ids.joinIntoString (" ");
}

// Lists the set flags in this fixed order, so each expected string in the table must name them in
// the same order, as kick's "Compressor PreCompressor Gate Sub" does.
juce::String trueFlags (const ChannelDescriptor& d)
{
    juce::StringArray flags;
    const std::pair<bool, const char*> all[] = {
        { d.hasCompressor, "Compressor" }, { d.hasPreCompressor, "PreCompressor" }, { d.hasDeEsser, "DeEsser" },
        { d.hasGate, "Gate" },             { d.hasSub, "Sub" },                     { d.hasSnap, "Snap" },
        { d.hasTube, "Tube" },             { d.hasAir, "Air" },                     { d.hasDelay, "Delay" },
        { d.hasPingPong, "PingPong" },     { d.hasRoom, "Room" },
    };
    for (const auto& [on, name] : all)
        if (on)
            flags.add (name);
    return flags.joinIntoString (" ");
}
} // namespace

TEST (Descriptors, ChannelsRoomsAndSectionsAgree)
{
    // Rows are in descriptor order: row i is compared with descriptors[i] and with sections[i].
    const struct
    {
        const char *key, *name, *label;
        bool lowCut, highCut;
        const char *cuts, *boosts, *flags;
    } channels[] = {
        { "vocal", "Vocal", "Enek", true, false, "cut1 cut2 cut3 cut4", "boost1 boost2 boost3", "Compressor PreCompressor DeEsser Air Delay Room" },
        { "backingVocalBus", "Backing Vocals Bus", "Backing Voc", true, true, "", "", "Compressor DeEsser Air Room" },
        { "bass", "Bass", "Bass", true, true, "cut1 cut2", "boost1 boost2", "Compressor PreCompressor Tube" },
        { "instrumentBus", "Instrument Bus", "Kiseret", true, true, "cut", "boost", "Compressor Room" },
        { "melodyBus", "Melody Bus", "Diszito", true, true, "", "boost1 boost2", "Compressor PingPong Room" },
        { "drumBus", "Drum Bus", "Dobbusz", false, false, "", "", "Compressor Air Room" },
        { "kick", "Kick", "Labdob", true, true, "cut", "boost1 boost2", "Compressor PreCompressor Gate Sub" },
        { "snare", "Snare", "Pergo", true, true, "cut", "boost1 boost2 boost3", "Compressor PreCompressor Gate Snap" },
        { "hihat", "Hihat", "Labcin", true, true, "cut", "boost", "Compressor" },
        { "tom1", "Tom 1", "Tam1", true, true, "cut1 cut2", "boost1 boost2", "Compressor Gate" },
        { "tom2", "Tom 2", "Tam2", true, true, "cut1 cut2", "boost1 boost2", "Compressor Gate" },
        { "tom3", "Tom 3", "Tam3", true, true, "cut1 cut2", "boost1 boost2", "Compressor Gate" },
        { "tom4", "Tom 4", "Tam4", true, true, "cut1 cut2", "boost1 boost2", "Compressor Gate" },
        { "overhead", "Overhead", "Overhead", true, true, "cut", "boost1 boost2", "Compressor" },
    };
    const struct { const char *key, *name, *label; } roomTable[] = {
        { "vocalRoom", "Vocal Room", "Enek" },         { "backingVocalRoom", "Backing Vocal Room", "Backing Voc" },
        { "snareRoom", "Snare Room", "Pergo" },        { "tomRoom", "Tom Room", "Tam" },
        { "instrumentRoom", "Instrument Room", "Kisero" }, { "melodyRoom", "Melody Room", "Diszito" },
        { "drumRoom", "Drum Room", "Dob" },
    };

    const auto descriptors = buildChannelDescriptors();
    const auto rooms = buildRoomDescriptors();
    const auto sections = buildResultSections();
    // ASSERT stops the test on a count mismatch, so the indexed loops below never read past either
    // table.
    ASSERT_EQ (descriptors.size(), std::size (channels));
    ASSERT_EQ (rooms.size(), std::size (roomTable));
    // 22 is the 14 channel sections plus the 7 room sections plus the Master section.
    ASSERT_EQ (sections.size(), 22u);

    for (size_t i = 0; i < descriptors.size(); ++i)
    {
        const auto& d = descriptors[i];
        const auto& c = channels[i];
        EXPECT_EQ (d.key, c.key) << i;
        EXPECT_EQ (d.name, c.name) << i;
        EXPECT_EQ (d.label, c.label) << i;
        EXPECT_EQ (d.hasLowCut, c.lowCut) << c.key;
        EXPECT_EQ (d.hasHighCut, c.highCut) << c.key;
        EXPECT_EQ (joinIds (d.cutBands), c.cuts) << c.key;
        EXPECT_EQ (joinIds (d.boostBands), c.boosts) << c.key;
        EXPECT_EQ (trueFlags (d), c.flags) << c.key;

        // The section of the same index is this channel's: same name, the same report label,
        // and a frequency row and a Q row for every band.
        const auto& section = sections[i];
        EXPECT_EQ (section.name, d.name) << c.key;
        EXPECT_EQ (section.label, d.label) << c.key;
        // Both band lists are walked through pointers, so one loop body checks cut and boost bands
        // alike.
        for (const auto* bands : { &d.cutBands, &d.boostBands })
            for (const auto& band : *bands)
            {
                // Every band's Q id is its id with " Q" appended, e.g. "cut1" gives "cut1 Q".
                EXPECT_EQ (band.qId, band.id + " Q") << c.key;
                EXPECT_EQ (band.gainWeight, 1.0f) << c.key;
                EXPECT_TRUE (section.rows.contains (band.id)) << c.key << " " << band.id;
                EXPECT_TRUE (section.rows.contains (band.qId)) << c.key << " " << band.qId;
            }
        for (const auto& band : d.cutBands)
            EXPECT_EQ (band.label, band.id == "cut" ? juce::String ("Cut") : "Cut " + band.id.getLastCharacters (1)) << c.key;
        for (const auto& band : d.boostBands)
            EXPECT_EQ (band.label, "Character") << c.key;

        // Filters and compressors have their rows; a copy is equal to its source.
        EXPECT_EQ (section.rows.contains ("attack2"), d.hasPreCompressor && d.key != "vocal") << c.key;
        // "sustain" rows appear exactly on the gated channels: kick, snare and the four toms.
        EXPECT_EQ (section.rows.contains ("sustain"), d.hasGate) << c.key;
        const ChannelDescriptor copy = d;
        EXPECT_TRUE (copy == d) << c.key;
    }

    for (size_t j = 0; j < rooms.size(); ++j)
    {
        EXPECT_EQ (rooms[j].key, roomTable[j].key) << j;
        EXPECT_EQ (rooms[j].name, roomTable[j].name) << j;
        EXPECT_EQ (rooms[j].label, roomTable[j].label) << j;
        // Room j's section sits at 14 + j, right after the fourteen channel sections.
        EXPECT_EQ (sections[14 + j].name, rooms[j].name) << j;
        EXPECT_EQ (sections[14 + j].label, rooms[j].label) << j;
    }
    EXPECT_EQ (sections[21].name, "Master");
    EXPECT_EQ (sections[21].label, "Master");
}
