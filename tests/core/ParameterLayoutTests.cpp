/*
 * Tests that pin down the processor's parameter layout as a host sees it. They check the
 * identifier order of all 92 parameters, the names, linear ranges, steps and defaults of a sample
 * of floats, and the seven switches. They also check attributes shared by every parameter and how
 * host values and typed text land on each parameter. Each test builds a fresh processor and
 * reaches parameters either in creation order through getParameters or by identifier through the
 * parameter state. The shared lists expectedOrder and switchIds are what the tests compare
 * against.
 */
#include "core/Descriptors.h"
#include "core/PluginProcessor.h"
#include "support/TypedTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every identifier in creation order: entry i must equal the identifier of getParameters()[i], so
// a new parameter has to be inserted here at the same position it is created, and the count
// asserted below must change with it.
const juce::StringArray expectedOrder {
    "vocal_threshold", "vocal_cutGain", "vocal_deesserAmount", "vocal_airAmount", "vocal_levelFollowOn",
    "vocal_stabilityOn", "vocal_delayLevel", "vocal_roomLevel", "vocal_boost1Gain", "vocal_boost2Gain",
    "vocal_boost3Gain",
    "backingVocalBus_threshold", "backingVocalBus_deesserAmount", "backingVocalBus_airAmount",
    "backingVocalBus_levelFollowOn", "backingVocalBus_stabilityOn", "backingVocalBus_roomLevel",
    "bass_threshold", "bass_cutGain", "bass_pocket", "bass_tubeAmount", "bass_phaseInvert", "bass_boost1Gain",
    "bass_boost2Gain",
    "instrumentBus_threshold", "instrumentBus_cutGain", "instrumentBus_roomLevel", "instrumentBus_boostGain",
    "melodyBus_threshold", "melodyBus_vocalDuck", "melodyBus_duckAttackMs", "melodyBus_duckReleaseMs",
    "melodyBus_delayLevel", "melodyBus_roomLevel", "melodyBus_boost1Gain", "melodyBus_boost2Gain",
    "drumBus_threshold", "drumBus_airAmount", "drumBus_roomLevel",
    "kick_threshold", "kick_cutGain", "kick_subAmount", "kick_blendLevel", "kick_boost1Gain", "kick_boost2Gain",
    "snare_threshold", "snare_cutGain", "snare_snapAmount", "snare_blendLevel", "snare_layerLevel",
    "snare_phaseInvert", "snare_boost1Gain", "snare_boost2Gain", "snare_boost3Gain",
    "hihat_threshold", "hihat_cutGain", "hihat_boostGain",
    "tom1_threshold", "tom1_cutGain", "tom1_boost1Gain", "tom1_boost2Gain",
    "tom2_threshold", "tom2_cutGain", "tom2_boost1Gain", "tom2_boost2Gain",
    "tom3_threshold", "tom3_cutGain", "tom3_boost1Gain", "tom3_boost2Gain",
    "tom4_threshold", "tom4_cutGain", "tom4_boost1Gain", "tom4_boost2Gain",
    "overhead_threshold", "overhead_cutGain", "overhead_duckAmount", "overhead_phaseInvert",
    "overhead_boost1Gain", "overhead_boost2Gain",
    "master_band1_threshold", "master_band1_level", "master_band1_sat",
    "master_band2_threshold", "master_band2_level", "master_band2_sat",
    "master_band3_threshold", "master_band3_level", "master_band3_sat",
    "master_band4_threshold", "master_band4_level", "master_band4_sat",
    "master_outputGain",
};

// The only identifiers expected to be boolean parameters; the attribute test checks this both
// ways, and the switch test checks that its table covers exactly this many.
const juce::StringArray switchIds { "vocal_levelFollowOn", "vocal_stabilityOn", "backingVocalBus_levelFollowOn",
                                    "backingVocalBus_stabilityOn", "bass_phaseInvert", "snare_phaseInvert",
                                    "overhead_phaseInvert" };

// Yields an empty string for a parameter without an identifier, so such a parameter shows up as a
// mismatch in the expectation message instead of a crash.
juce::String idOf (const juce::AudioProcessorParameter* p)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p);
    return withId != nullptr ? withId->paramID : juce::String();
}

// The framework keeps getDefaultValue private in its parameter classes.
const juce::AudioProcessorParameter& asParameter (const juce::AudioProcessorParameter* p)
{
    // Binding the derived pointer to a base-class reference lets the call go through the base
    // class's public declaration, while the derived override still runs virtually.
    return *p;
}
} // namespace

TEST (ParameterLayout, NinetyTwoParametersInCreationOrder)
{
    QuillonPluginAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Checking the list's own length first makes a miscounted list fail on its own, before it is
    // compared with the processor.
    ASSERT_EQ (expectedOrder.size(), 92);
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of either array.
    ASSERT_EQ (params.size(), expectedOrder.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (idOf (params[i]), expectedOrder[i]) << "index " << i;
}

TEST (ParameterLayout, NamesRangesStepsAndDefaults)
{
    QuillonPluginAudioProcessor processor;
    // A sample of float parameters with their expected display name, range, step and default; skew
    // 1 and no symmetric skew are checked for every entry, so each listed range is linear.
    const struct { const char* id; const char* name; float minimum, maximum, step, defaultValue; } cases[] = {
        { "vocal_threshold", "Vocal Threshold", -60.0f, 0.0f, 0.1f, 0.0f },
        { "vocal_cutGain", "Vocal Cut", -6.0f, 0.0f, 0.1f, 0.0f },
        { "vocal_deesserAmount", "Vocal DeEsser", 0.0f, 1.0f, 0.01f, 0.0f },
        { "vocal_boost2Gain", "Vocal Character", -6.0f, 6.0f, 0.1f, 0.0f },
        { "vocal_delayLevel", "Vocal Delay", 0.0f, 1.0f, 0.01f, 0.0f },
        { "backingVocalBus_airAmount", "Backing Vocal Air", 0.0f, 3.0f, 0.1f, 0.0f },
        { "backingVocalBus_roomLevel", "Backing Vocals Bus Room", 0.0f, 1.0f, 0.01f, 0.0f },
        { "bass_pocket", "Bass Pocket", 0.0f, 3.0f, 0.1f, 0.0f },
        { "bass_tubeAmount", "Bass Tube", 0.0f, 3.0f, 0.1f, 0.0f },
        { "instrumentBus_boostGain", "Instrument Bus Character", -6.0f, 6.0f, 0.1f, 0.0f },
        { "melodyBus_vocalDuck", "Melody Vocal Duck", 0.0f, 6.0f, 0.1f, 0.0f },
        { "melodyBus_duckAttackMs", "Melody Duck Attack", 1.0f, 100.0f, 0.1f, 5.0f },
        { "melodyBus_duckReleaseMs", "Melody Duck Release", 5.0f, 500.0f, 1.0f, 25.0f },
        { "melodyBus_delayLevel", "Melody Bus Delay", 0.0f, 1.0f, 0.01f, 0.0f },
        { "drumBus_airAmount", "Drum Bus Air", 0.0f, 3.0f, 0.1f, 0.0f },
        { "kick_subAmount", "Kick Sub", 0.0f, 6.0f, 0.1f, 0.0f },
        { "kick_blendLevel", "Kick Blend", 0.0f, 1.0f, 0.01f, 0.5f },
        { "snare_blendLevel", "Snare Blend", 0.0f, 1.0f, 0.01f, 0.5f },
        { "snare_snapAmount", "Snare Snap", 0.0f, 3.0f, 0.1f, 0.0f },
        { "snare_layerLevel", "Snare Layer", 0.0f, 1.0f, 0.01f, 0.0f },
        { "hihat_cutGain", "Hihat Cut", -6.0f, 0.0f, 0.1f, 0.0f },
        { "tom3_threshold", "Tom 3 Threshold", -60.0f, 0.0f, 0.1f, 0.0f },
        { "tom3_boost1Gain", "Tom 3 Character", -6.0f, 6.0f, 0.1f, 0.0f },
        { "overhead_duckAmount", "Overhead Duck", 0.0f, 6.0f, 0.1f, 0.0f },
        { "master_band1_threshold", "Band 1 Threshold", -60.0f, 0.0f, 0.1f, 0.0f },
        { "master_band2_level", "Band 2 Level", -3.0f, 3.0f, 0.1f, 0.0f },
        { "master_band4_sat", "Band 4 Saturation", 0.0f, 3.0f, 0.1f, 0.0f },
        { "master_outputGain", "Master Output Gain", 0.0f, 24.0f, 0.1f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // A null result means the identifier is missing or the parameter is not a float; ASSERT_NE
        // then returns from the whole test, so later cases are not checked.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (p, nullptr);
        // A length limit of 100 is far above the longest name here, so no expected name is
        // truncated.
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_FLOAT_EQ (p->range.start, c.minimum);
        EXPECT_FLOAT_EQ (p->range.end, c.maximum);
        EXPECT_FLOAT_EQ (p->range.interval, c.step);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->get(), c.defaultValue);
        // Checks the stored normalised default as well as the current value; for the duck attack,
        // range 1 to 100 with default 5, the normalised default is (5 - 1) / 99 ≈ 0.0404, which
        // converts back to 5.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (asParameter (p).getDefaultValue()), c.defaultValue);
    }
}

TEST (ParameterLayout, SwitchesAreOffAndNamedAfterTheirChannel)
{
    QuillonPluginAudioProcessor processor;
    const struct { const char* id; const char* name; } cases[] = {
        { "vocal_levelFollowOn", "Vocal Comp Rider" },
        { "vocal_stabilityOn", "Vocal Stability" },
        { "backingVocalBus_levelFollowOn", "Backing Vocals Bus Comp Rider" },
        { "backingVocalBus_stabilityOn", "Backing Vocals Bus Stability" },
        { "bass_phaseInvert", "Bass Phase" },
        { "snare_phaseInvert", "Snare Phase" },
        { "overhead_phaseInvert", "Overhead Phase" },
    };
    // Keeps the case table and switchIds the same size, so a switch added to one list but not the
    // other fails here.
    ASSERT_EQ ((int) std::size (cases), switchIds.size());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_FALSE (p->get());
        // For a boolean parameter a normalised default of 0 means the switch starts off.
        EXPECT_EQ (asParameter (p).getDefaultValue(), 0.0f);
    }
}

// Hosts key automation on identifier and version hint, and show the framework's own texts;
// a float default other than zero is confined to the blends and the melody duck times.
TEST (ParameterLayout, EveryParameterUsesTheDefaultAttributes)
{
    QuillonPluginAudioProcessor processor;
    const juce::StringArray nonZeroDefaults { "kick_blendLevel", "snare_blendLevel", "melodyBus_duckAttackMs",
                                              "melodyBus_duckReleaseMs" };
    // Unlike the sampled tests above, this loop checks every parameter the processor creates.
    for (auto* p : processor.getParameters())
    {
        const auto id = idOf (p);
        SCOPED_TRACE (id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        // Compares two booleans: a boolean parameter must be listed in switchIds, and every listed
        // identifier that exists must be boolean.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr, switchIds.contains (id));
        // Boolean parameters fail the cast and skip this check; every other float not in
        // nonZeroDefaults must start at exactly zero.
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p); f != nullptr && ! nonZeroDefaults.contains (id))
        {
            EXPECT_EQ (f->get(), 0.0f);
        }
    }
}

TEST (ParameterLayout, NoIdentifierNamesARoom)
{
    QuillonPluginAudioProcessor processor;
    const auto roomDescriptors = buildRoomDescriptors();
    // Guards against an empty descriptor list, which would let the loop below pass without
    // checking anything.
    ASSERT_EQ (roomDescriptors.size(), 7u);
    for (const auto& room : roomDescriptors)
        for (auto* p : processor.getParameters())
            EXPECT_FALSE (idOf (p).containsIgnoreCase (room.key)) << idOf (p).toStdString() << " / " << room.key;
}

// Whatever normalised value a host sends, a stepped parameter lands on its grid, and the
// framework's text shows as many decimals as the step has.
TEST (ParameterLayout, HostValuesSnapToTheStepAndShowItsDecimals)
{
    QuillonPluginAudioProcessor processor;
    // Worked cases. Release, range 5 to 500 with step 1: 5 + 0.5037 × 495 ≈ 254.33 snaps to 254.
    // Threshold: -60 + 0.33 × 60 = -40.2. Blend: 0.123 snaps to 0.12. Output gain: 0.5 × 24 = 12,
    // shown as "12.0" because a 0.1 step has one decimal.
    const struct { const char* id; float normalised, value; const char* text; } cases[] = {
        { "melodyBus_duckReleaseMs", 0.5037f, 254.0f, "254" },
        { "melodyBus_duckReleaseMs", 1.0f, 500.0f, "500" },
        { "melodyBus_duckAttackMs", 0.0f, 1.0f, "1.0" },
        { "vocal_threshold", 0.33f, -40.2f, "-40.2" },
        { "kick_blendLevel", 0.123f, 0.12f, "0.12" },
        { "master_outputGain", 0.5f, 12.0f, "12.0" },
        { "master_band3_level", 0.0f, -3.0f, "-3.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (p, nullptr);
        // The host side of the API takes a normalised value in 0 to 1; the snapped real value is
        // then read back through get.
        p->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (p->get(), c.value, 1.0e-4f);
        EXPECT_EQ (p->getCurrentValueAsText(), c.text);
        // The raw value that the parameter state exposes by identifier must hold the same snapped
        // value as the parameter object.
        EXPECT_NEAR (*processor.parameters.getRawParameterValue (c.id), c.value, 1.0e-4f);
    }
}

// The reading of a text that a knob's value box and the host's text both go through: text that
// reads as NaN keeps the value, any other text reads as its leading number (0 when there is
// none) brought into the range, and reading changes nothing.
TEST (ParameterLayout, TextThatIsNotANumberKeepsTheValue)
{
    QuillonPluginAudioProcessor processor;
    for (auto* p : processor.getParameters())
    {
        SCOPED_TRACE (idOf (p));
        // Puts each parameter at a known position first; kept is read back after snapping, so it
        // is already on the parameter's grid.
        p->setValueNotifyingHost (0.3f);
        const auto kept = p->getValue();
        for (const auto& c : typed::texts)
        {
            SCOPED_TRACE (c.text);
            const auto normalised = p->getValueForText (c.text);
            // Checked for every parameter, boolean or float: no text may produce an infinite or
            // NaN normalised value.
            ASSERT_TRUE (std::isfinite (normalised));
            if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
            {
                // A text with a NaN reading expects the kept value; any other reading is clamped
                // into the range, so on the threshold (-60 to 0) a reading of 1000 expects 0.
                const auto expected = std::isnan (c.reads) ? (double) f->convertFrom0to1 (kept)
                                                           : juce::jlimit ((double) f->range.start, (double) f->range.end, c.reads);
                // Half a step of tolerance, because the returned normalised value may be snapped
                // to the grid before it is converted back.
                EXPECT_NEAR (f->convertFrom0to1 (normalised), expected, f->range.interval / 2.0);
            }
        }
        // Exact equality shows that getValueForText only converts text and never moves the
        // parameter itself.
        EXPECT_EQ (p->getValue(), kept);
    }
}
