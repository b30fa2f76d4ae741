/*
 * Builds the static tables that describe channels, rooms and report sections. Channel descriptors
 * are assembled through channel(), which turns a bitmask of Stage flags into one boolean per stage
 * and takes band lists made by makeChannelBand. Rooms are a literal list, and result sections pair
 * a section name and label with the ordered row names of its report. Each channel's band ids and Q
 * ids reappear as row names in the section of the same name, and each room's name matches a room
 * section. Equality compares every field, including the band vectors element by element.
 */
#include "core/Descriptors.h"

#include <initializer_list>

bool ChannelBand::operator== (const ChannelBand& other) const
{
    // Two bands are equal only when id, Q id, label and gain weight all match, and gainWeight is
    // compared exactly as a float.
    return id == other.id && qId == other.qId && label == other.label && gainWeight == other.gainWeight;
}

bool ChannelDescriptor::operator== (const ChannelDescriptor& other) const
{
    // Every field takes part in the comparison. cutBands and boostBands compare through vector
    // equality, element by element with ChannelBand's operator, so band order matters.
    return key == other.key && name == other.name && label == other.label
        && hasLowCut == other.hasLowCut && hasHighCut == other.hasHighCut
        && cutBands == other.cutBands && boostBands == other.boostBands
        && hasCompressor == other.hasCompressor && hasPreCompressor == other.hasPreCompressor
        && hasDeEsser == other.hasDeEsser && hasGate == other.hasGate && hasSub == other.hasSub
        && hasSnap == other.hasSnap && hasTube == other.hasTube && hasAir == other.hasAir
        && hasDelay == other.hasDelay && hasPingPong == other.hasPingPong && hasRoom == other.hasRoom;
}

ChannelBand makeChannelBand (const juce::String& id)
{
    ChannelBand band;
    band.id = id;
    // The Q id is the band id with " Q" appended: "cut2" gives "cut2 Q", the same spelling the
    // report section rows use.
    band.qId = id + " Q";
    // Any id starting with "boost" becomes "Character" and a bare "cut" becomes "Cut". Anything
    // else gets "Cut " plus the text after its first "cut", so "cut3" becomes "Cut 3".
    if (id.startsWith ("boost"))
        band.label = "Character";
    else if (id == "cut")
        band.label = "Cut";
    else
        band.label = "Cut " + id.fromFirstOccurrenceOf ("cut", false, false);
    // Every band starts with a weight of 1.
    band.gainWeight = 1.0f;
    return band;
}

namespace
{
std::vector<ChannelBand> bands (std::initializer_list<const char*> ids)
{
    // Bands keep the order in which their ids are given.
    std::vector<ChannelBand> result;
    for (const char* id : ids)
        result.push_back (makeChannelBand (id));
    return result;
}

// Stage flags that are true, named as in the table of channels.
enum Stage : unsigned
{
    Compressor = 1u << 0,
    PreCompressor = 1u << 1,
    DeEsser = 1u << 2,
    Gate = 1u << 3,
    Sub = 1u << 4,
    Snap = 1u << 5,
    Tube = 1u << 6,
    Air = 1u << 7,
    Delay = 1u << 8,
    PingPong = 1u << 9,
    Room = 1u << 10
};

ChannelDescriptor channel (const juce::String& key, const juce::String& name, const juce::String& label,
                           bool lowCut, bool highCut,
                           std::vector<ChannelBand> cuts, std::vector<ChannelBand> boosts, unsigned stages)
{
    ChannelDescriptor d;
    d.key = key;
    d.name = name;
    d.label = label;
    d.hasLowCut = lowCut;
    d.hasHighCut = highCut;
    d.cutBands = std::move (cuts);
    d.boostBands = std::move (boosts);
    // Each flag is tested with its mask, and any bit not named in Stage is ignored.
    d.hasCompressor = (stages & Compressor) != 0;
    d.hasPreCompressor = (stages & PreCompressor) != 0;
    d.hasDeEsser = (stages & DeEsser) != 0;
    d.hasGate = (stages & Gate) != 0;
    d.hasSub = (stages & Sub) != 0;
    d.hasSnap = (stages & Snap) != 0;
    d.hasTube = (stages & Tube) != 0;
    d.hasAir = (stages & Air) != 0;
    d.hasDelay = (stages & Delay) != 0;
    d.hasPingPong = (stages & PingPong) != 0;
    d.hasRoom = (stages & Room) != 0;
    return d;
}

juce::StringArray rows (std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (const char* n : names)
        result.add (n);
    return result;
}
} // namespace

std::vector<ChannelDescriptor> buildChannelDescriptors()
{
    // Fourteen channels in a fixed order: nine single entries, then four toms made in the loop,
    // with the overhead last.
    std::vector<ChannelDescriptor> list;
    list.push_back (channel ("vocal", "Vocal", "Enek", true, false,
                             bands ({ "cut1", "cut2", "cut3", "cut4" }), bands ({ "boost1", "boost2", "boost3" }),
                             Compressor | PreCompressor | DeEsser | Air | Delay | Room));
    list.push_back (channel ("backingVocalBus", "Backing Vocals Bus", "Backing Voc", true, true, {}, {},
                             Compressor | DeEsser | Air | Room));
    list.push_back (channel ("bass", "Bass", "Bass", true, true, bands ({ "cut1", "cut2" }),
                             bands ({ "boost1", "boost2" }), Compressor | PreCompressor | Tube));
    list.push_back (channel ("instrumentBus", "Instrument Bus", "Kiseret", true, true, bands ({ "cut" }),
                             bands ({ "boost" }), Compressor | Room));
    list.push_back (channel ("melodyBus", "Melody Bus", "Diszito", true, true, {}, bands ({ "boost1", "boost2" }),
                             Compressor | PingPong | Room));
    list.push_back (channel ("drumBus", "Drum Bus", "Dobbusz", false, false, {}, {}, Compressor | Air | Room));
    list.push_back (channel ("kick", "Kick", "Labdob", true, true, bands ({ "cut" }), bands ({ "boost1", "boost2" }),
                             Compressor | PreCompressor | Gate | Sub));
    list.push_back (channel ("snare", "Snare", "Pergo", true, true, bands ({ "cut" }),
                             bands ({ "boost1", "boost2", "boost3" }), Compressor | PreCompressor | Gate | Snap));
    list.push_back (channel ("hihat", "Hihat", "Labcin", true, true, bands ({ "cut" }), bands ({ "boost" }),
                             Compressor));
    // The loop gives keys tom1 to tom4, names "Tom 1" to "Tom 4" and labels "Tam1" to "Tam4", all
    // with the same bands and stages.
    for (int n = 1; n <= 4; ++n)
        list.push_back (channel ("tom" + juce::String (n), "Tom " + juce::String (n), "Tam" + juce::String (n),
                                 true, true, bands ({ "cut1", "cut2" }), bands ({ "boost1", "boost2" }),
                                 Compressor | Gate));
    list.push_back (channel ("overhead", "Overhead", "Overhead", true, true, bands ({ "cut" }),
                             bands ({ "boost1", "boost2" }), Compressor));
    return list;
}

std::vector<RoomDescriptor> buildRoomDescriptors()
{
    // Seven rooms, each given as key, name and label, with the vocal room at index 0.
    return {
        { "vocalRoom", "Vocal Room", "Enek" },
        { "backingVocalRoom", "Backing Vocal Room", "Backing Voc" },
        { "snareRoom", "Snare Room", "Pergo" },
        { "tomRoom", "Tom Room", "Tam" },
        { "instrumentRoom", "Instrument Room", "Kisero" },
        { "melodyRoom", "Melody Room", "Diszito" },
        { "drumRoom", "Drum Room", "Dob" },
    };
}

std::vector<ResultSection> buildResultSections()
{
    // Shared row lists are built once and reused: instrumentRows by two sections, tomRows by all
    // four toms, fullRoomRows by two rooms and roomRows by four.
    const auto instrumentRows = rows ({ "lowcut", "lowcut Q", "cut", "cut Q", "boost", "boost Q", "highcut",
                                        "highcut Q", "attack", "release", "ratio", "knee", "gain reduction" });
    const auto tomRows = rows ({ "lowcut", "lowcut Q", "cut1", "cut1 Q", "cut2", "cut2 Q", "boost1", "boost1 Q",
                                 "boost2", "boost2 Q", "highcut", "highcut Q", "attack", "release", "ratio", "knee",
                                 "gain reduction", "sustain" });
    // fullRoomRows extends the six rows of roomRows with compressor rows, each prefixed with
    // "room".
    const auto fullRoomRows = rows ({ "predelay", "decay", "room lowcut", "room lowcut Q", "room highcut",
                                      "room highcut Q", "room attack", "room release", "room ratio", "room knee",
                                      "room gain reduction" });
    const auto roomRows = rows ({ "predelay", "decay", "room lowcut", "room lowcut Q", "room highcut",
                                  "room highcut Q" });

    // Sections come in a fixed order: fourteen channel sections, then seven room sections, then
    // Master.
    std::vector<ResultSection> list;
    list.push_back ({ "Vocal", "Enek",
                      rows ({ "lowcut", "lowcut Q", "cut1", "cut1 Q", "cut2", "cut2 Q", "cut3", "cut3 Q", "cut4",
                              "cut4 Q", "boost1", "boost1 Q", "boost2", "boost2 Q", "boost3", "boost3 Q", "attack",
                              "release", "ratio", "knee", "gain reduction", "Comp Rider Attack", "Comp Rider Release",
                              "Stability Attack", "Stability Release", "Air Saturation", "InstrBus duck",
                              "InstrBus duck Q", "Vocal Deesser", "Delay", "Feedback" }) });
    list.push_back ({ "Backing Vocals Bus", "Backing Voc",
                      rows ({ "Low Cut", "Low Cut Q", "Air", "High Cut", "High Cut Q", " Comp Attack",
                              " Comp Release", " Comp Ratio", "Comp Attack", "Comp Release", "Comp Ratio",
                              "Comp Knee", "gain reduction", "Comp Rider Attack", "Comp Rider Release",
                              "Stability Attack", "Stability Release", "DeEsser", "Predelay", "Decay",
                              "Room Low Cut", "Room Low Cut Q", "Room High Cut", "Room High Cut Q" }) });
    list.push_back ({ "Bass", "Bass",
                      rows ({ "lowcut", "lowcut Q", "cut1", "cut1 Q", "cut2", "cut2 Q", "boost1", "boost1 Q",
                              "boost2", "boost2 Q", "highcut", "highcut Q", "attack", "release", "ratio", "knee",
                              "gain reduction", "attack2", "release2", "ratio2", "knee2" }) });
    list.push_back ({ "Instrument Bus", "Kiseret", instrumentRows });
    list.push_back ({ "Melody Bus", "Diszito",
                      rows ({ "lowcut", "lowcut Q", "boost1", "boost1 Q", "boost2", "boost2 Q", "highcut",
                              "highcut Q", "attack", "release", "ratio", "knee", "gain reduction", "Delay",
                              "Feedback", "Melody Bus Duck Attack", "Melody Bus Duck Release" }) });
    list.push_back ({ "Drum Bus", "Dobbusz", rows ({ "attack", "release", "ratio", "knee", "gain reduction" }) });
    list.push_back ({ "Kick", "Labdob",
                      rows ({ "lowcut", "lowcut Q", "cut", "cut Q", "boost1", "boost1 Q", "boost2", "boost2 Q",
                              "highcut", "highcut Q", "attack", "release", "ratio", "knee", "gain reduction",
                              "attack2", "release2", "ratio2", "knee2", "sustain", "Sub Resonance", "Bass duck",
                              "Bass duck Q" }) });
    list.push_back ({ "Snare", "Pergo",
                      rows ({ "lowcut", "lowcut Q", "boost1", "boost1 Q", "cut", "cut Q", "boost2", "boost2 Q",
                              "boost3", "boost3 Q", "highcut", "highcut Q", "attack", "release", "ratio", "knee",
                              "gain reduction", "attack2", "release2", "ratio2", "knee2", "sustain",
                              "Snap Saturation", "Overhead duck", "Overhead duck Q", "SynthLayer decay",
                              "Snare SynthLayer" }) });
    list.push_back ({ "Hihat", "Labcin", instrumentRows });
    for (int n = 1; n <= 4; ++n)
        list.push_back ({ "Tom " + juce::String (n), "Tam" + juce::String (n), tomRows });
    list.push_back ({ "Overhead", "Overhead",
                      rows ({ "lowcut", "lowcut Q", "boost1", "boost1 Q", "cut", "cut Q", "boost2", "boost2 Q",
                              "highcut", "highcut Q", "attack", "release", "ratio", "knee", "gain reduction" }) });

    list.push_back ({ "Vocal Room", "Enek", fullRoomRows });
    list.push_back ({ "Backing Vocal Room", "Backing Voc",
                      rows ({ "Predelay", "Decay", "Room Low Cut", "Room Low Cut Q", "Room High Cut",
                              "Room High Cut Q" }) });
    list.push_back ({ "Snare Room", "Pergo", roomRows });
    list.push_back ({ "Tom Room", "Tam", roomRows });
    list.push_back ({ "Instrument Room", "Kisero", fullRoomRows });
    list.push_back ({ "Melody Room", "Diszito", roomRows });
    list.push_back ({ "Drum Room", "Dob", roomRows });

    // Master has five filter and crossover rows, then five rows per band for four bands (such as
    // "band2 ratio"), then four more, 29 rows in all.
    juce::StringArray masterRows = rows ({ "lowcut", "lowcut Q", "crossover1", "crossover2", "crossover3" });
    for (int band = 1; band <= 4; ++band)
        for (const char* row : { "attack", "release", "ratio", "knee", "gain reduction" })
            masterRows.add ("band" + juce::String (band) + " " + row);
    masterRows.addArray (rows ({ "lim release", "mcut1", "mcut2", "mcut3" }));
    // Appending Master last, after 21 sections, puts it at index 21, the position that
    // MasterBusBench reads.
    list.push_back ({ "Master", "Master", masterRows });
    return list;
}
