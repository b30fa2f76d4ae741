/*
 * Tests saving and restoring the processor's state through the stateOf and restore helpers.
 * randomise sets every parameter, the three master EQ points and a random song; valuesOf reads
 * each parameter's value on its own scale, so values that quantise to the same setting compare
 * equal. The tests check that every parameter and the role come back, that one normalising round
 * trip makes the state stable, that corrupt or truncated blocks leave the state byte for byte
 * unchanged, and that non-finite or out-of-range values load as defaults or limits while the rest
 * of the state loads.
 */
#include "core/PluginProcessor.h"
#include "support/ProcessorState.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Covers parameters, EQ points and the song, so a restore must overwrite all three.
void randomise (QuillonPluginAudioProcessor& p, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (unit (rng));
    // Frequencies span 20 to 20000 Hz and gains -12 to +12 dB.
    for (size_t i = 0; i < 3; ++i)
    {
        p.masterBus->eqFrequencyHz[i] = 20.0f + 19980.0f * unit (rng);
        p.masterBus->eqGainDb[i] = -12.0f + 24.0f * unit (rng);
    }
    SongInfo song;
    // Tempo 60 to 180 BPM; setSongInfo only stores the song.
    song.tempo = 60.0 + 120.0 * unit (rng);
    song.tuning = unit (rng) < 0.5f ? 432 : 440;
    song.keyRoot = (int) (rng() % 12);
    song.major = unit (rng) < 0.5f;
    p.setSongInfo (song);
}

// Values as the plug-in uses them: a switch set to 0.3 and one set to 0.1 are both off.
std::vector<float> valuesOf (QuillonPluginAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    // Non-ranged parameters are skipped, so the size check in the first test requires every
    // parameter to be ranged.
    return values;
}
} // namespace

TEST (StateRobustness, EveryParameterComesBackAndTheStateIsStable)
{
    SharedSongScope keep;
    std::mt19937 rng (23);
    // An empty role is included alongside named roles.
    for (const juce::String role : { "", "Snare", "Vocal Room", "Master" })
    {
        QuillonPluginAudioProcessor p;
        randomise (p, rng);
        roles::select (p, role);
        const auto values = valuesOf (p);
        const auto saved = stateOf (p);

        // A second randomisation and a different role, so values and role are only right if the
        // restore overwrote them.
        randomise (p, rng);
        roles::select (p, "Kick");
        restore (p, saved);

        const auto& params = p.getParameters();
        const auto restored = valuesOf (p);
        // Every parameter must be ranged for the sizes to match.
        ASSERT_EQ (restored.size(), (size_t) params.size());
        for (size_t i = 0; i < restored.size(); ++i)
            EXPECT_FLOAT_EQ (restored[i], values[i]) << params[(int) i]->getName (64) << " with " << roles::describe (role);
        EXPECT_EQ (p.activeTrackType, role);

        // After one normalising round trip, what is read back is what was restored.
        const auto normalised = stateOf (p);
        // Restoring the normalised state must give the same block back, in this instance and in a
        // fresh one, so the result depends only on the block.
        restore (p, normalised);
        EXPECT_EQ (stateOf (p), normalised) << roles::describe (role);
        QuillonPluginAudioProcessor fresh;
        restore (fresh, normalised);
        EXPECT_EQ (stateOf (fresh), normalised) << roles::describe (role);
    }
}

TEST (StateRobustness, CorruptBlocksNeverCrashOrChangeTheState)
{
    SharedSongScope keep;
    std::mt19937 rng (29);
    QuillonPluginAudioProcessor p;
    randomise (p, rng);
    roles::select (p, "Snare");
    const auto good = stateOf (p);
    const auto goodSize = good.getSize();
    // Big enough for the truncation and header cases below.
    ASSERT_GT (goodSize, 64u);

    struct Case { juce::String what; juce::MemoryBlock block; };
    std::vector<Case> cases;
    const auto randomBytes = [&rng] (size_t size) {
        juce::MemoryBlock b (size);
        for (size_t i = 0; i < size; ++i)
            b[i] = (char) (rng() & 0xff);
        return b;
    };
    // Sizes from empty, through below, at and just past the 8-byte header, to the good block's
    // size; the magic variants keep the first four bytes and need at least 8 bytes.
    for (size_t size : { (size_t) 0, (size_t) 1, (size_t) 7, (size_t) 8, (size_t) 9, (size_t) 64, (size_t) 4096, goodSize })
    {
        cases.push_back ({ "random bytes " + juce::String ((int) size), randomBytes (size) });
        auto withMagic = randomBytes (juce::jmax ((size_t) 8, size));
        withMagic.copyFrom (good.getData(), 0, 4); // the magic, then noise
        cases.push_back ({ "magic and random bytes " + juce::String ((int) size), withMagic });
    }
    // Every length below 16, then about 300 evenly spaced lengths; a 3000-byte state gives a step
    // of 10.
    const size_t step = juce::jmax ((size_t) 1, goodSize / 300);
    for (size_t size = 0; size < goodSize; size += (size < 16 ? 1 : step))
        cases.push_back ({ "truncated to " + juce::String ((int) size), juce::MemoryBlock (good.getData(), size) });
    // Each of the 8 header bytes with its low bit, its high bit and all bits flipped: 24 cases.
    for (int i = 0; i < 8; ++i)
        for (const char mask : { (char) 0x01, (char) 0x80, (char) 0xff })
        {
            auto b = good;
            b[(size_t) i] = (char) (b[(size_t) i] ^ mask);
            cases.push_back ({ "header byte " + juce::String (i) + " flipped", b });
        }
    // Declared lengths of zero, one and past any block size.
    for (const juce::uint32 length : { 0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        auto b = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &le, 4);
        cases.push_back ({ "length " + juce::String::toHexString ((int) length), b });
    }

    for (const auto& c : cases)
    {
        restore (p, c.block);
        // Every case must leave exactly the good state.
        ASSERT_EQ (stateOf (p), good) << c.what;
    }
    // The role survives all the refused blocks.
    EXPECT_EQ (p.activeTrackType, "Snare");

    // A flipped byte inside the text may still be well-formed XML (a different but valid
    // state): it must not crash, and whatever was accepted must save and restore stably.
    std::uniform_int_distribution<size_t> position (8, goodSize - 2);
    for (int i = 0; i < 200; ++i)
    {
        auto b = good;
        const auto at = position (rng);
        b[at] = (char) (b[at] ^ (char) (1 << (rng() % 8)));
        restore (p, b);
        // Whatever was accepted must survive a second save and restore unchanged.
        const auto accepted = stateOf (p);
        restore (p, accepted);
        EXPECT_EQ (stateOf (p), accepted) << "byte " << at << " flipped";
        // Every normalised value stays within 0 to 1.
        for (auto* param : p.getParameters())
            ASSERT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f) << param->getName (64);
        // Back to the good state before the next flip.
        restore (p, good);
    }
}

// "nan" and "inf" in a saved state: such a parameter takes its default, every parameter
// ends finite and in range, the rest of the state loads, and the roles those values
// would have silenced still sound.
TEST (StateRobustness, NonFiniteParameterValuesTakeTheirDefaults)
{
    SharedSongScope keep;
    struct Case { const char* id; const char* text; float expected; };
    // Expected values are on each parameter's own scale: non-finite text gives the default, and
    // -900 ends at -60.
    const Case cases[] = {
        { "vocal_threshold", "nan", 0.0f },
        { "master_outputGain", "inf", 0.0f },
        { "master_band1_level", "-inf", 0.0f },
        { "melodyBus_duckAttackMs", "NaN", 5.0f },
        { "kick_blendLevel", "1e39", 0.5f }, // finite text, infinite as a float
        { "vocal_stabilityOn", "-nan", 0.0f },
        { "snare_layerLevel", "0.4", 0.4f }, // finite values load as before
        { "master_band2_threshold", "-900", -60.0f },
    };

    for (const juce::String role : { "Vocal", "Master" })
    {
        QuillonPluginAudioProcessor source;
        roles::select (source, role);
        const auto block = stateOf (source);
        // Each matching PARAM child's value attribute is replaced by the case's text, then the
        // tree is encoded again.
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        for (const auto& c : cases)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == c.id)
                    param->setAttribute ("value", c.text);
        juce::MemoryBlock damaged;
        juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

        QuillonPluginAudioProcessor p;
        restore (p, damaged);
        EXPECT_EQ (p.activeTrackType, role);
        // The song must still load although some parameter values were damaged.
        EXPECT_TRUE (p.songInfo.isSet);
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (c.id)->load(), c.expected) << c.id;
        for (auto* param : p.getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            ASSERT_NE (ranged, nullptr);
            // The raw value must lie inside its range's start and end.
            const float value = p.parameters.getRawParameterValue (ranged->getParameterID())->load();
            const auto range = ranged->getNormalisableRange();
            EXPECT_TRUE (value >= range.start && value <= range.end) << ranged->getParameterID() << " is " << value;
            EXPECT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f) << ranged->getParameterID();
        }

        p.prepareToPlay (48000.0, 512);
        auto buffer = signals::makeBuffer (2, 48000);
        signals::noise (buffer, 0.3f, 3);
        juce::MidiBuffer midi;
        signals::processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); });
        EXPECT_EQ (signals::countNonFinite (buffer), 0) << role;
        // The first half second of output must be above -30 dB, so roles those values would have
        // silenced still sound.
        EXPECT_GT (signals::toDb (signals::rms (buffer, 0, 24000)), -30.0) << role;
    }
}
