#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// One equaliser band of a channel.
struct ChannelBand
{
    juce::String id;        // report row and parameter stem: "cut1", "boost", ...
    juce::String qId;       // report row of its Q: id + " Q"
    juce::String label;     // control label
    float gainWeight = 1.0f;

    bool operator== (const ChannelBand& other) const;
    bool operator!= (const ChannelBand& other) const { return ! (*this == other); }
};

// One channel strip or bus of the band mix.
struct ChannelDescriptor
{
    juce::String key;       // parameter stem: "vocal" -> "vocal_threshold"
    juce::String name;      // display name, equal to its report section's name
    juce::String label;     // report key prefix
    bool hasLowCut = false;
    bool hasHighCut = false;
    std::vector<ChannelBand> cutBands;
    std::vector<ChannelBand> boostBands;
    bool hasCompressor = false;
    bool hasPreCompressor = false;
    bool hasDeEsser = false;
    bool hasGate = false;
    bool hasSub = false;
    bool hasSnap = false;
    bool hasTube = false;
    bool hasAir = false;
    bool hasDelay = false;
    bool hasPingPong = false;
    bool hasRoom = false;

    bool operator== (const ChannelDescriptor& other) const;
    bool operator!= (const ChannelDescriptor& other) const { return ! (*this == other); }
};

// One send/return room.
struct RoomDescriptor
{
    juce::String key;
    juce::String name;
    juce::String label;
};

// One section of the report as the user picks it.
struct ResultSection
{
    juce::String name;
    juce::String label;
    juce::StringArray rows;
};

// Each call returns a new list in the fixed order the processor, the parameters and
// the report sections share (index i of the channels is section i).
std::vector<ChannelDescriptor> buildChannelDescriptors();
std::vector<RoomDescriptor> buildRoomDescriptors();
std::vector<ResultSection> buildResultSections();

// Builds a band from its id: "cut1" -> "cut1 Q", "Cut 1"; "boost2" -> "Character".
ChannelBand makeChannelBand (const juce::String& id);
