#include "HostFixture.h"

#include "support/MessageLoop.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace
{
using host::ownParameters;
using host::savedParameterTree;

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : ownParameters (plugin))
        if (p->getName (128) == name)
            return p;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

double savedValue (const juce::XmlElement& tree, const juce::String& id)
{
    if (const auto* param = tree.getChildByAttribute ("id", id))
        return param->getDoubleAttribute ("value", -1.0e9);
    ADD_FAILURE() << "no saved parameter " << id;
    return -1.0e9;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The two ways a host's value reaches the plug-in. Set on the message thread, it goes to the
// edit controller at once and to the processor with the next block; set on another thread
// (automation), it reaches the processor with the next block and the edit controller only
// on a later turn of the host's message loop.
enum class Door { messageThread, otherThread };

const char* nameOf (Door door)
{
    return door == Door::messageThread ? "set on the message thread" : "set on another thread";
}

void send (juce::AudioProcessorParameter& parameter, float value, Door door)
{
    if (door == Door::messageThread)
        parameter.setValueNotifyingHost (value);
    else
        std::thread ([&parameter, value] { parameter.setValueNotifyingHost (value); }).join();
}

constexpr double drumRate = 48000.0;
constexpr int drumBlock = 512;
constexpr int blocksPerHalf = 47;   // half a second

// Two instances of the plug-in that play the same drums (sixteenths at 120 BPM) side by side,
// block by block, from a fresh prepare: what the host sends one of them alone is the only
// difference between them. (Separate runs of one instance would differ anyway: the ducking
// envelopes carry on through a prepare, and instances of a channel share its envelope.)
struct DrumsSideBySide
{
    juce::AudioPluginInstance& reference;
    juce::AudioPluginInstance& tried;
    juce::AudioBuffer<float> referenceOut, triedOut;

    // before (block) runs before that block of both.
    void play (const std::function<void (int)>& before)
    {
        auto drums = signals::makeBuffer (2, 2 * blocksPerHalf * drumBlock);
        signals::drumHits (drums, drumRate, 6000);
        referenceOut.makeCopyOf (drums);
        triedOut.makeCopyOf (drums);
        const int channels = juce::jmax (tried.getTotalNumInputChannels(), tried.getTotalNumOutputChannels(), 2);
        juce::AudioBuffer<float> block (channels, drumBlock);
        juce::MidiBuffer midi;
        for (auto* plugin : { &reference, &tried })
            plugin->prepareToPlay (drumRate, drumBlock);
        for (int b = 0; b < 2 * blocksPerHalf; ++b)
        {
            before (b);
            for (auto [plugin, out] : { std::pair (&reference, &referenceOut), std::pair (&tried, &triedOut) })
            {
                block.clear();
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, *out, ch, b * drumBlock, drumBlock);
                plugin->processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    out->copyFrom (ch, b * drumBlock, block, ch, 0, drumBlock);
            }
        }
        for (auto* plugin : { &reference, &tried })
            plugin->releaseResources();
    }
};

// The roles in the order of the parameters they read, with how many each has.
const struct { const char* role; int parameters; } rolesInParameterOrder[] = {
    { "Vocal", 11 }, { "Backing Vocals Bus", 6 }, { "Bass", 7 }, { "Instrument Bus", 4 }, { "Melody Bus", 8 },
    { "Drum Bus", 3 }, { "Kick", 6 }, { "Snare", 9 }, { "Hihat", 3 }, { "Tom 1", 4 }, { "Tom 2", 4 },
    { "Tom 3", 4 }, { "Tom 4", 4 }, { "Overhead", 6 }, { "Master", 13 },
};
} // namespace

TEST (HostParameters, NinetyTwoOfOursPlusTheClientsBypass)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getParameters().size(), 93);

    const auto own = ownParameters (*plugin);
    ASSERT_EQ (own.size(), 92);
    EXPECT_EQ (own.getFirst()->getName (128), "Vocal Threshold");
    EXPECT_EQ (own.getLast()->getName (128), "Master Output Gain");
    for (auto* p : own)
        EXPECT_TRUE (p->isAutomatable()) << p->getName (128);
}

TEST (HostParameters, NamesAndDefaultTexts)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    const auto own = ownParameters (*plugin);
    ASSERT_EQ (own.size(), 92);

    const struct { int index; const char* name; const char* defaultText; } cases[] = {
        { 0, "Vocal Threshold", "0.0" },
        { 2, "Vocal DeEsser", "0.00" },
        { 4, "Vocal Comp Rider", "Off" },
        { 9, "Vocal Character", "0.0" },
        { 13, "Backing Vocal Air", "0.0" },
        { 30, "Melody Duck Attack", "5.0" },
        { 31, "Melody Duck Release", "25" },
        { 42, "Kick Blend", "0.50" },
        { 50, "Snare Phase", "Off" },
        { 65, "Tom 3 Threshold", "0.0" },
        { 90, "Band 4 Saturation", "0.0" },
        { 91, "Master Output Gain", "0.0" },
    };
    for (const auto& c : cases)
    {
        auto* p = own[c.index];
        EXPECT_EQ (p->getName (128), juce::String (c.name)) << "index " << c.index;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 128), c.defaultText) << c.name;
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText) << c.name;
    }
}

TEST (HostParameters, ValuesSetByTheHostAreSaved)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);

    const struct { const char* name; const char* id; float normalised; double saved; const char* text; } cases[] = {
        { "Melody Duck Release", "melodyBus_duckReleaseMs", 125.0f / 495.0f, 130.0, "130" },
        { "Master Output Gain", "master_outputGain", 0.5f, 12.0, "12.0" },
        { "Bass Phase", "bass_phaseInvert", 1.0f, 1.0, "On" },
        { "Vocal Threshold", "vocal_threshold", 0.75f, -15.0, "-15.0" },
    };
    for (const auto& c : cases)
    {
        auto* p = findByName (*plugin, c.name);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (c.normalised);
    }

    const auto tree = savedParameterTree (*plugin);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getTagName(), "PARAMETERS");
    for (const auto& c : cases)
    {
        EXPECT_NEAR (savedValue (*tree, c.id), c.saved, 1.0e-4) << c.id;
        EXPECT_EQ (findByName (*plugin, c.name)->getCurrentValueAsText(), c.text) << c.id;
    }
    // Untouched parameters keep their defaults in the same block.
    EXPECT_NEAR (savedValue (*tree, "melodyBus_duckAttackMs"), 5.0, 1.0e-4);
    EXPECT_NEAR (savedValue (*tree, "snare_blendLevel"), 0.5, 1.0e-4);
}

// A damaged automation lane or a buggy host sends NaN: every parameter in turn, with its role
// selected and drums playing, by both ways in. The parameter keeps its value, so the role
// stays audible and sounds as without the NaN, and the host's text for the parameter is that
// of the kept value; the valid value that follows sounds exactly as it does without the NaN.
TEST (HostParameters, NaNFromTheHostKeepsTheValueAndTheRoleAudible)
{
    auto reference = host::instantiate (drumRate, drumBlock);
    auto tried = host::instantiate (drumRate, drumBlock);
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (tried, nullptr);
    DrumsSideBySide drums { *reference, *tried, {}, {} };
    const int quarter = blocksPerHalf * drumBlock / 2;

    int first = 0;
    for (const auto& [role, count] : rolesInParameterOrder)
    {
        host::selectRole (*reference, role);
        host::selectRole (*tried, role);
        const auto referenceParams = ownParameters (*reference);
        const auto params = ownParameters (*tried);
        ASSERT_EQ (params.size(), 92);

        for (int index = first; index < first + count; ++index)
        {
            auto& param = *params[index];
            const auto name = param.getName (128);
            SCOPED_TRACE (juce::String (role) + ", " + name + " (" + juce::String (index) + ")");
            const float kept = param.getDefaultValue();
            const auto keptText = param.getText (kept, 128);
            // The snare's noise layer is seeded at random in each instance: it stays off.
            const float valid = name == "Snare Layer" ? kept : kept >= 0.5f ? 0.25f : 0.75f;

            drums.play ([&] (int block) {
                if (block == 0)
                    send (param, notANumber, Door::messageThread);
                if (block == blocksPerHalf / 2)
                    send (param, notANumber, Door::otherThread);
                // What the host reads back: the text at once; the value once its message loop
                // has turned, which is when the plug-in asks it to read the values again (for a
                // value set on another thread, only the text until its message loop hands the
                // value to the edit controller).
                if (block == 0)
                {
                    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::isfinite (param.getValue()); }));
                    EXPECT_EQ (param.getValue(), kept);
                }
                if (block == 0 || block == blocksPerHalf / 2)
                {
                    EXPECT_EQ (param.getCurrentValueAsText(), keptText);
                }
                if (block == blocksPerHalf)
                {
                    for (auto* p : { referenceParams[index], params[index] })
                        p->setValueNotifyingHost (valid);
                }
            });

            const auto& played = drums.triedOut;
            const auto& without = drums.referenceOut;
            EXPECT_EQ (signals::countNonFinite (played), 0);
            // The second quarter second: both NaNs have arrived.
            const double nanDb = signals::toDb (signals::rms (played, 0, quarter, quarter));
            const double withoutDb = signals::toDb (signals::rms (without, 0, quarter, quarter));
            ASSERT_GT (withoutDb, -60.0) << "the drums are too quiet to tell";
            EXPECT_GT (nanDb, -60.0) << "without the NaN " << withoutDb << " dB";
            EXPECT_EQ (signals::largestDifference (played, without), 0.0)
                << "level with the NaN " << nanDb << " dB (without " << withoutDb << " dB); after the valid value "
                << signals::toDb (signals::rms (played, 0, 2 * quarter)) << " dB (without "
                << signals::toDb (signals::rms (without, 0, 2 * quarter)) << " dB), largest difference there "
                << signals::largestDifference (played, without, 2 * quarter);

            for (auto* p : { referenceParams[index], params[index] })
                p->setValueNotifyingHost (kept);
        }
        first += count;
    }
    EXPECT_EQ (first, 92);
}

// What the host reads back after sending a non-finite value by either way in: the value the
// parameter kept and its text (once the host's message loop has handed the value to the edit
// controller, for a value set on another thread); the plug-in saves the kept value.
TEST (HostParameters, NonFiniteValuesLeaveTheHostReadingTheKeptValue)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    host::selectRole (*plugin, "Vocal");
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), 2),
                                    512);
    juce::MidiBuffer midi;
    const auto playBlock = [&] {
        block.clear();
        plugin->processBlock (block, midi);
        EXPECT_EQ (signals::countNonFinite (block), 0);
    };

    // Empty ids: the VST3 client's own bypass, which is not in our saved tree.
    const struct { juce::AudioProcessorParameter* param; const char* id; float kept; double saved; } cases[] = {
        { findByName (*plugin, "Vocal Threshold"), "vocal_threshold", 0.25f, -45.0 },
        { findByName (*plugin, "Melody Duck Release"), "melodyBus_duckReleaseMs", 1.0f, 500.0 },
        { findByName (*plugin, "Vocal Comp Rider"), "vocal_levelFollowOn", 1.0f, 1.0 },
        { findByName (*plugin, "Bass Phase"), "bass_phaseInvert", 0.0f, 0.0 },
        { plugin->getBypassParameter(), "", 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (c.param, nullptr);
        const auto name = c.param->getName (128);
        const auto keptText = c.param->getText (c.kept, 128);
        for (const auto door : { Door::messageThread, Door::otherThread })
            for (const float value : { notANumber, infinity, -infinity })
            {
                SCOPED_TRACE (name + ", " + juce::String (value) + " " + nameOf (door));
                c.param->setValueNotifyingHost (c.kept);
                playBlock();
                send (*c.param, value, door);
                playBlock();
                EXPECT_TRUE (runMessageLoopUntil ([&] { return std::isfinite (c.param->getValue()); }));
                EXPECT_EQ (c.param->getValue(), c.kept);
                EXPECT_EQ (c.param->getCurrentValueAsText(), keptText);
                playBlock();
                if (juce::String (c.id).isNotEmpty())
                {
                    const auto tree = savedParameterTree (*plugin);
                    ASSERT_NE (tree, nullptr);
                    EXPECT_NEAR (savedValue (*tree, c.id), c.saved, 1.0e-4);
                }
            }
    }
    plugin->releaseResources();
}

