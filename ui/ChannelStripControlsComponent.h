#pragma once

#include "core/Descriptors.h"
#include "ui/GainReductionMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QuillonPluginAudioProcessor;

// The channel page's controls for one strip or bus: a row of captioned knobs bound to the strip's
// parameters, compressor and de-esser gain-reduction meters, the Phase or Stability switch and a
// listen button under the cut knob and under each boost knob.
//
// The panel acts only on its own strip. A host restore can make another strip the active role
// (or re-select this one, which ends its listening) while the panel is open, so while its strip
// is not active the meters read 0 and the listen buttons do nothing, and the lit listen button
// and the dimming are re-read from the strip on every editor tick. Message thread only.
class ChannelStripControlsComponent : public juce::Component
{
public:
    static constexpr float dimmedAlpha = 0.35f;

    ChannelStripControlsComponent (QuillonPluginAudioProcessor& processor, const ChannelDescriptor& descriptor,
                                   int stripIndex);
    ~ChannelStripControlsComponent() override;

    // -2 normal chain, -1 the cut bands, i boost band i. Selecting the band already listened to
    // returns to the normal chain.
    void setListenBand (int band);
    int getListenBand() const noexcept { return listenBand; }

    // Called on every editor timer tick. No comp rider button is built, so this only brings the
    // lit listen button and the dimming in line with the strip's real listen band.
    void updateCompRiderButton();

    // True while the processor plays this panel's strip.
    bool isOwnStripActive() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // A knob column: its caption above the knob, bound to one parameter.
    struct Knob
    {
        juce::String parameterId;
        std::unique_ptr<juce::Label> caption;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    // Left to right, as they stand.
    const std::vector<std::unique_ptr<Knob>>& getKnobs() const noexcept { return knobs; }
    juce::Slider* getCutKnob() const noexcept { return cutKnob != nullptr ? cutKnob->slider.get() : nullptr; }
    juce::Slider* getBoostKnob (int band) const;

    GainReductionMeter* getCompressorMeter() const noexcept { return compressorMeter.get(); }
    GainReductionMeter* getDeEsserMeter() const noexcept { return deEsserMeter.get(); }

    // The Phase or Stability button, when the strip has one.
    juce::TextButton* getSwitchButton() const noexcept { return switchButton.get(); }
    juce::TextButton* getCutListenButton() const noexcept { return cutListenButton.get(); }
    juce::TextButton* getBoostListenButton (int band) const;
    int getNumBoostListenButtons() const noexcept { return (int) boostListenButtons.size(); }

private:
    Knob* addKnob (const juce::String& caption, const juce::String& componentId, const juce::String& parameterId);
    std::unique_ptr<juce::TextButton> makeListenButton (int band);
    void readListenBandFromStrip();
    void updateListenButtons();
    void applyListenDimming();

    QuillonPluginAudioProcessor& processor;
    const ChannelDescriptor descriptor;
    const int stripIndex;

    // Knob columns in left-to-right order; each knob's attachment is destroyed before its slider.
    std::vector<std::unique_ptr<Knob>> knobs;
    Knob* compressorKnob = nullptr;
    Knob* deEsserKnob = nullptr;
    Knob* cutKnob = nullptr;
    std::vector<Knob*> boostKnobs;

    std::unique_ptr<GainReductionMeter> compressorMeter;
    std::unique_ptr<GainReductionMeter> deEsserMeter;

    std::unique_ptr<juce::TextButton> switchButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> switchAttachment;
    std::unique_ptr<juce::TextButton> cutListenButton;
    std::vector<std::unique_ptr<juce::TextButton>> boostListenButtons;

    int listenBand = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripControlsComponent)
};
