#include "HostFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Our parameters as the host lists them: JUCE's VST3 client appends its own bypass.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            result.add (p);
    return result;
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : ownParameters (plugin))
        if (p->getName (128) == name)
            return p;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

std::unique_ptr<juce::XmlElement> savedParameterTree (juce::AudioPluginInstance& plugin)
{
    const auto block = host::componentState (plugin);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

double savedValue (const juce::XmlElement& tree, const juce::String& id)
{
    if (const auto* param = tree.getChildByAttribute ("id", id))
        return param->getDoubleAttribute ("value", -1.0e9);
    ADD_FAILURE() << "no saved parameter " << id;
    return -1.0e9;
}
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
