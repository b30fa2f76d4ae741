/*
 * Stress-tests the hosted plug-in across every role, sample rate and block size, random
 * automation, parameter text round trips and corrupted component states. render and faultIn form
 * the shared check. render feeds host-sized blocks of noise or silence and stops at the first
 * block that faultIn rejects. faultIn looks only at the main channel pair and rejects it for
 * non-finite, subnormal or out-of-bound samples. Each role gets a fresh instance from the host
 * fixture, with its role chosen through selectRole before processing.
 */
#include "HostFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
// The 1 and 17 sample blocks exercise the smallest block size and one that is not a power of two.
constexpr int blockSizes[] = { 1, 17, 64, 128, 256, 512, 1024 };
constexpr float outputBound = 1000.0f; // +60 dB over a full-scale input: anything above is a blow-up

juce::AudioBuffer<float> hostBuffer (juce::AudioPluginInstance& plugin, int samples)
{
    // At least two channels, so the main-pair view below is valid even if the plug-in reports
    // fewer.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    return juce::AudioBuffer<float> (channels, samples);
}

// Empty when the first two channels hold only finite, normal (or zero), bounded samples.
juce::String faultIn (const juce::AudioBuffer<float>& buffer)
{
    // The const_cast is needed because AudioBuffer's referencing constructor takes writable
    // pointers; the view is only read.
    const juce::AudioBuffer<float> main (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, buffer.getNumSamples());
    if (const int n = signals::countNonFinite (main))
        return juce::String (n) + " non-finite samples";
    if (const int n = signals::countSubnormal (main))
        return juce::String (n) + " subnormal samples";
    const double peak = juce::jmax (signals::peak (main, 0), signals::peak (main, 1));
    // Written as a negated comparison so a NaN peak also counts as a fault.
    if (! (peak < outputBound))
        return "peak " + juce::String (peak);
    return {};
}

// Renders seconds of noise (or silence) in host blocks; returns the first fault found.
juce::String render (juce::AudioPluginInstance& plugin, int blockSize, int samples, bool noise, uint32_t seed)
{
    auto buffer = hostBuffer (plugin, blockSize);
    juce::MidiBuffer midi;
    // Whole blocks only, so the render can run past samples: 4410 samples in blocks of 1024
    // renders 5 blocks, 5120 samples.
    for (int done = 0; done < samples; done += blockSize)
    {
        buffer.clear();
        if (noise)
        {
            juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, blockSize);
            signals::noise (main, 1.0f, seed++);
        }
        plugin.processBlock (buffer, midi);
        if (auto fault = faultIn (buffer); fault.isNotEmpty())
            return fault + " at sample " + juce::String (done);
    }
    return {};
}
} // namespace

// Every role over every sample rate and block size, with release and prepare between
// them (once a prepare follows another without release), on noise and then silence.
TEST (HostRobustness, EveryRoleRateAndBlockSizeGivesCleanOutput)
{
    for (const auto& role : host::roleNames())
    {
        auto plugin = host::instantiate (44100.0, 512);
        ASSERT_NE (plugin, nullptr);
        host::selectRole (*plugin, role);
        const auto tree = host::savedParameterTree (*plugin);
        ASSERT_NE (tree, nullptr);
        ASSERT_EQ (tree->getStringAttribute ("activeTrackType"), role);
        bool prepared = false;
        uint32_t seed = 1;
        for (const double rate : sampleRates)
            for (const int blockSize : blockSizes)
            {
                // Only at 48 kHz with 1-sample blocks is release skipped, so one prepare follows
                // another directly; the first pass has nothing to release.
                const bool keepPrepared = rate == 48000.0 && blockSize == 1;
                if (prepared && ! keepPrepared)
                    plugin->releaseResources();
                plugin->prepareToPlay (rate, blockSize);
                prepared = true;

                // A tenth of a second per pass, for example 4410 samples at 44.1 kHz.
                const int samples = (int) (0.1 * rate);
                for (const bool noise : { true, false })
                {
                    const auto fault = render (*plugin, blockSize, samples, noise, seed);
                    // A render uses at most 9600 seeds (96 kHz, 1-sample blocks, 0.1 s), so steps
                    // of 10000 keep every render's noise distinct.
                    seed += 10000;
                    EXPECT_TRUE (fault.isEmpty()) << (role.isEmpty() ? "no role" : role) << ", " << rate << " Hz, block "
                                                  << blockSize << (noise ? ", noise: " : ", silence: ") << fault;
                }
            }
        plugin->releaseResources();
    }
}

// Automation as a host sends it: 32-sample blocks, each after random parameter changes.
TEST (HostRobustness, AutomationInSmallBlocksStaysFiniteAndBounded)
{
    // Fixed seeds make the random automation repeatable.
    std::mt19937 rng (41);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (const auto& role : host::roleNames())
    {
        auto plugin = host::instantiate (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        host::selectRole (*plugin, role);
        plugin->prepareToPlay (48000.0, 512);
        const auto params = host::ownParameters (*plugin);
        // Picks only the plug-in's own parameters; the client's bypass is excluded.
        std::uniform_int_distribution<int> pick (0, params.size() - 1);

        auto buffer = hostBuffer (*plugin, 32);
        // The view is made once; clear() keeps the same channel memory, so it stays valid for
        // every piece.
        juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 32);
        juce::MidiBuffer midi;
        juce::String fault;
        // 1500 pieces of 32 samples make one second at 48 kHz; the loop stops at the first fault.
        for (int piece = 0; piece < 1500 && fault.isEmpty(); ++piece)
        {
            for (int i = 0; i < 4; ++i)
                params[pick (rng)]->setValue (unit (rng));
            buffer.clear();
            signals::noise (main, 1.0f, (uint32_t) piece + 1);
            plugin->processBlock (buffer, midi);
            fault = faultIn (buffer);
            if (fault.isNotEmpty())
                fault << " in piece " << piece;
        }
        EXPECT_TRUE (fault.isEmpty()) << (role.isEmpty() ? "no role" : role) << ": " << fault;
        plugin->releaseResources();
    }
}

TEST (HostRobustness, EveryParameterTextAndValueRoundTrip)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    std::set<juce::String> ids;
    for (auto* param : host::ownParameters (*plugin))
    {
        const auto name = param->getName (128);
        EXPECT_TRUE (name.isNotEmpty());
        // The ID is reached through HostedAudioProcessorParameter; a failed cast means the
        // parameter has no ID here.
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        ASSERT_NE (withId, nullptr) << name;
        EXPECT_TRUE (ids.insert (withId->getParameterID()).second) << "duplicate id of " << name;

        const float defaultValue = param->getDefaultValue();
        const auto defaultText = param->getText (defaultValue, 128);
        EXPECT_TRUE (defaultText.isNotEmpty()) << name;
        EXPECT_EQ (param->getCurrentValueAsText(), defaultText) << name;

        for (const float v : { 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f, defaultValue })
        {
            const auto text = param->getText (v, 128);
            EXPECT_TRUE (text.isNotEmpty()) << name << " at " << v;
            const float parsed = param->getValueForText (text);
            EXPECT_TRUE (parsed >= 0.0f && parsed <= 1.0f) << name << " reads " << text << " as " << parsed;
            // Text to value to text must give the same text, even where the parsed value differs
            // from v.
            EXPECT_EQ (param->getText (parsed, 128), text) << name << " at " << v;

            param->setValue (v);
            EXPECT_NEAR (param->getValue(), v, 1.0e-6) << name;
            EXPECT_EQ (param->getCurrentValueAsText(), text) << name << " at " << v;
        }
        // Each parameter is put back to its default before the next is tried.
        param->setValue (defaultValue);
    }
    // All 92 own parameters have distinct IDs.
    EXPECT_EQ (ids.size(), 92u);
}

// Through the VST3 client: component states that are not ours change nothing.
TEST (HostRobustness, CorruptComponentStatesChangeNothing)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    host::selectRole (*plugin, "Snare");
    // Every parameter is moved off its default, so a state reset to defaults would show in the
    // comparison.
    for (auto* param : host::ownParameters (*plugin))
        param->setValue (0.3f);
    const auto good = host::componentState (*plugin);
    // Over 64 bytes, so that the fixed truncations below all cut into a real state.
    ASSERT_GT (good.getSize(), 64u);

    std::mt19937 rng (43);
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    for (const size_t size : { (size_t) 1, (size_t) 9, (size_t) 512, good.getSize() })
    {
        juce::MemoryBlock b (size);
        for (size_t i = 0; i < size; ++i)
            b[i] = (char) (rng() & 0xff);
        cases.push_back ({ "random bytes " + juce::String ((int) size), b });
    }
    for (const size_t size : { (size_t) 4, (size_t) 8, (size_t) 12, good.getSize() / 3, good.getSize() / 2 })
        cases.push_back ({ "truncated to " + juce::String ((int) size), juce::MemoryBlock (good.getData(), size) });
    for (const size_t at : { (size_t) 0, (size_t) 3 })
    {
        auto b = good;
        // Flips one bit in one of the first four bytes and leaves the rest intact.
        b[at] = (char) (b[at] ^ 0x20);
        cases.push_back ({ "wrong magic", b });
    }

    for (const auto& [what, block] : cases)
    {
        host::setComponentState (*plugin, block);
        // After each bad state is set, the saved block must still match the good one byte for
        // byte.
        EXPECT_EQ (host::componentState (*plugin), good) << what;
    }
    // And a host state that is not a state at all.
    const juce::String junk ("no state here");
    // Plain text that is not JUCE binary XML at all, passed as the whole host state.
    plugin->setStateInformation (junk.toRawUTF8(), (int) junk.getNumBytesAsUTF8());
    EXPECT_EQ (host::componentState (*plugin), good);
}
