#include "core/PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Every parameter shares version hint 1 and the framework's default attributes, so
// hosts keep their automation when parameters are added later.
constexpr int parameterVersion = 1;

// Text is read as the framework reads it (its leading number, 0 when there is none), except
// that text reading as NaN ("nan", "-nan" and the like) leaves the value as it is. A knob's
// value box and the host's text-to-value call both come through here: a NaN would reach the
// audio, the saved state and the host's automation, and make a knob and its attachment post
// each other changes without end. Infinities are brought into the range like any number.
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    float getValueForText (const juce::String& text) const override
    {
        const auto typed = text.getFloatValue();
        return convertTo0to1 (std::isnan (typed) ? get() : typed);
    }
};

class ParameterList
{
public:
    void addFloat (const juce::String& id, const juce::String& name, float minimum, float maximum, float step,
                   float defaultValue = 0.0f)
    {
        list.push_back (std::make_unique<FloatParameter> (
            juce::ParameterID { id, parameterVersion }, name,
            juce::NormalisableRange<float> (minimum, maximum, step), defaultValue));
    }

    void addSwitch (const juce::String& id, const juce::String& name)
    {
        list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion },
                                                                    name, false));
    }

    juce::AudioProcessorValueTreeState::ParameterLayout release()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (list.begin(), list.end());
        list.clear();
        return layout;
    }

private:
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
};

void addChannelParameters (ParameterList& params, const ChannelDescriptor& d)
{
    const auto& key = d.key;
    const auto id = [&key] (const char* suffix) { return key + "_" + suffix; };
    const auto named = [&d] (const char* word) { return d.name + " " + word; };

    if (d.hasCompressor)
        params.addFloat (id ("threshold"), named ("Threshold"), -60.0f, 0.0f, 0.1f);
    if (! d.cutBands.empty())
        params.addFloat (id ("cutGain"), named ("Cut"), -6.0f, 0.0f, 0.1f);
    if (d.hasDeEsser)
        params.addFloat (id ("deesserAmount"), named ("DeEsser"), 0.0f, 1.0f, 0.01f);
    if (key == "overhead")
        params.addFloat (id ("duckAmount"), named ("Duck"), 0.0f, 6.0f, 0.1f);
    if (key == "bass")
        params.addFloat ("bass_pocket", "Bass Pocket", 0.0f, 3.0f, 0.1f);
    if (key == "melodyBus")
    {
        params.addFloat ("melodyBus_vocalDuck", "Melody Vocal Duck", 0.0f, 6.0f, 0.1f);
        params.addFloat ("melodyBus_duckAttackMs", "Melody Duck Attack", 1.0f, 100.0f, 0.1f, 5.0f);
        params.addFloat ("melodyBus_duckReleaseMs", "Melody Duck Release", 5.0f, 500.0f, 1.0f, 25.0f);
    }
    if (key == "kick")
        params.addFloat ("kick_subAmount", "Kick Sub", 0.0f, 6.0f, 0.1f);
    if (key == "snare")
        params.addFloat ("snare_snapAmount", "Snare Snap", 0.0f, 3.0f, 0.1f);
    if (key == "bass")
        params.addFloat ("bass_tubeAmount", "Bass Tube", 0.0f, 3.0f, 0.1f);
    if (key == "vocal")
        params.addFloat ("vocal_airAmount", "Vocal Air", 0.0f, 3.0f, 0.1f);
    if (key == "backingVocalBus")
        params.addFloat ("backingVocalBus_airAmount", "Backing Vocal Air", 0.0f, 3.0f, 0.1f);
    if (key == "vocal" || key == "backingVocalBus")
    {
        params.addSwitch (id ("levelFollowOn"), named ("Comp Rider"));
        params.addSwitch (id ("stabilityOn"), named ("Stability"));
    }
    if (key == "kick" || key == "snare")
        params.addFloat (id ("blendLevel"), named ("Blend"), 0.0f, 1.0f, 0.01f, 0.5f);
    if (key == "snare")
        params.addFloat ("snare_layerLevel", "Snare Layer", 0.0f, 1.0f, 0.01f);
    if (key == "drumBus")
        params.addFloat ("drumBus_airAmount", "Drum Bus Air", 0.0f, 3.0f, 0.1f);
    if (d.hasDelay || d.hasPingPong)
        params.addFloat (id ("delayLevel"), named ("Delay"), 0.0f, 1.0f, 0.01f);
    if (d.hasRoom)
        params.addFloat (id ("roomLevel"), named ("Room"), 0.0f, 1.0f, 0.01f);
    if (key == "snare" || key == "bass" || key == "overhead")
        params.addSwitch (id ("phaseInvert"), named ("Phase"));
    // All boost bands of a channel share the band label, hence one display name.
    for (const auto& band : d.boostBands)
        params.addFloat (key + "_" + band.id + "Gain", d.name + " " + band.label, -6.0f, 6.0f, 0.1f);
}

void addMasterParameters (ParameterList& params)
{
    for (int n = 1; n <= 4; ++n)
    {
        const auto id = "master_band" + juce::String (n) + "_";
        const auto name = "Band " + juce::String (n) + " ";
        params.addFloat (id + "threshold", name + "Threshold", -60.0f, 0.0f, 0.1f);
        params.addFloat (id + "level", name + "Level", -3.0f, 3.0f, 0.1f);
        params.addFloat (id + "sat", name + "Saturation", 0.0f, 3.0f, 0.1f);
    }
    params.addFloat ("master_outputGain", "Master Output Gain", 0.0f, 24.0f, 0.1f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuillonPluginAudioProcessor::createParameterLayout()
{
    ParameterList params;
    for (const auto& descriptor : buildChannelDescriptors())
        addChannelParameters (params, descriptor);
    addMasterParameters (params);
    return params.release();
}
