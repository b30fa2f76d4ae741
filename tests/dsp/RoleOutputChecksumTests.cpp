#include "core/PluginProcessor.h"
#include "dsp/SharedChannelLevels.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

// Every role renders a fixed input, with its controls moved, a listen band and a solo band
// switched on and off on the way, to exactly the samples it rendered when these checksums
// were taken. It pins the output bit for bit, so work moved out of the per-block path (a
// coefficient computed only when its inputs change) cannot change a sample unnoticed. A
// change meant to alter the sound updates the table with the printed checksums.
namespace
{
uint64_t fnv1a (uint64_t hash, const void* data, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Every parameter at a value that depends on its place and the round; switches land on
// and off. The snare's noise layer stays off: its noise is seeded at random.
void moveControls (QuillonPluginAudioProcessor& processor, int round)
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost ((float) ((i * 7 + round * 5) % 11) / 10.0f);
    if (auto* layer = processor.parameters.getParameter ("snare_layerLevel"))
        layer->setValueNotifyingHost (0.0f);
}

// The levels other channels duck against start where a fresh process has them.
void resetSharedLevels()
{
    SharedChannelLevels::snareEnvelope = 0.0f;
    SharedChannelLevels::snareDuckFrequencyHz = 5000.0f;
    SharedChannelLevels::vocalEnvelope = 0.0f;
    SharedChannelLevels::instrumentBusEnvelope = 0.0f;
    SharedChannelLevels::drumBusEnvelope = 0.0f;
    SharedChannelLevels::melodyBusEnvelope = 0.0f;
}

uint64_t renderChecksum (const juce::String& role)
{
    resetSharedLevels();
    QuillonPluginAudioProcessor p;
    roles::select (p, role);
    moveControls (p, 0);
    p.prepareToPlay (48000.0, 512);

    constexpr int length = 72000;
    auto audio = signals::makeBuffer (2, length);
    signals::drumHits (audio, 48000.0, 12000, 3);
    auto noise = signals::makeBuffer (2, length);
    signals::noise (noise, 0.1f, 9);
    for (int ch = 0; ch < 2; ++ch)
        audio.addFrom (ch, 0, noise, ch, 0, length);

    juce::MidiBuffer midi;
    const int blockSizes[] = { 64, 37, 512, 1, 200 };
    int start = 0, block = 0;
    uint64_t hash = 14695981039346656037ull;
    while (start < length)
    {
        // Controls, listen and solo change while the audio runs.
        if (block == 100)
            moveControls (p, 1);
        if (block == 200)
        {
            p.setStripListenBand (0);
            p.setMasterSoloBand (1);
        }
        if (block == 260)
        {
            p.setStripListenBand (-2);
            p.setMasterSoloBand (-1);
        }
        if (block == 300)
            moveControls (p, 2);

        const int n = juce::jmin (blockSizes[block % 5], length - start);
        juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (piece, midi);
        start += n;
        ++block;
    }

    for (int ch = 0; ch < 2; ++ch)
        hash = fnv1a (hash, audio.getReadPointer (ch), sizeof (float) * (size_t) length);
    return hash;
}
} // namespace

TEST (RoleOutput, EveryRoleRendersTheSameSamplesAsBefore)
{
    SharedSongScope keep;
    const std::map<juce::String, uint64_t> expected {
        { "", 0xe5bd5e6ce829c25full },
        { "Vocal", 0xdbb38ee72f7bbd03ull },
        { "Backing Vocals Bus", 0x5442ffc2bf3fdde1ull },
        { "Bass", 0x92f71e5ed7debd14ull },
        { "Instrument Bus", 0x1d384e2992664be6ull },
        { "Melody Bus", 0xa229cbc2137865a8ull },
        { "Drum Bus", 0xf372b59a347b406eull },
        { "Kick", 0x93b19da519d81924ull },
        { "Snare", 0x11bb7e9c6f9ea70ull },
        { "Hihat", 0x94a774558671b6d2ull },
        { "Tom 1", 0x8b0ba9d995e8a68eull },
        { "Tom 2", 0x1de122a143b60091ull },
        { "Tom 3", 0x7ed31cfe7ced08d9ull },
        { "Tom 4", 0xf7d42cedc70bccb1ull },
        { "Overhead", 0xed73d25e3cccbc6ull },
        { "Vocal Room", 0x239f226070779093ull },
        { "Backing Vocal Room", 0xadf1f308601e3f2ull },
        { "Snare Room", 0x764c32080b926651ull },
        { "Tom Room", 0x764c32080b926651ull },
        { "Instrument Room", 0xc33d821b836f071cull },
        { "Melody Room", 0xadf1f308601e3f2ull },
        { "Drum Room", 0xea72e4b59efa604cull },
        { "Master", 0xa0c396dbddd1b467ull },
    };

    for (const auto& role : roles::all())
    {
        const uint64_t checksum = renderChecksum (role);
        const auto found = expected.find (role);
        if (found == expected.end())
        {
            ADD_FAILURE() << roles::describe (role) << " has no checksum; it renders 0x" << std::hex << checksum;
            continue;
        }
        EXPECT_EQ (checksum, found->second) << roles::describe (role) << " renders 0x" << std::hex << checksum;
    }
}
