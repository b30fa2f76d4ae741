#pragma once

#include "ui/GainReductionMeter.h"
#include "ui/MascotRotaryLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QuillonPluginAudioProcessor;

// One of the master's three equaliser points as the panel shows it. A bypassed point keeps its
// own gain on the panel while the master bus hears 0 dB for it.
struct MasterEqPoint
{
    float frequencyHz = 2000.0f;
    float gainDb = 0.0f;
    bool enabled = true;
    float savedGainDb = 0.0f;   // the gain the point returns to when it is enabled again
};

// The master page's panel: four band columns (threshold, gain-reduction meter, level,
// saturation, SOLO), the output gain knob, the short-term loudness readout and the spectrum
// display with the three draggable equaliser points. Knobs are bound to the master
// parameters; the solo band and the points live on the master bus. Message thread only; its
// own 100 ms timer takes over the loudness and the spectrum.
class MasterControlsComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 100;
    static constexpr float pickRadius = 12.0f;
    static constexpr float maxPointGainDb = 3.0f;

    explicit MasterControlsComponent (QuillonPluginAudioProcessor& processor);
    ~MasterControlsComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // SOLO of row 'band': solos that band on the master bus, or releases the solo when it is
    // the band already soloed.
    void setSoloBand (int band);

    // The display's coordinate mappings over displayArea.
    float frequencyToX (float frequencyHz) const noexcept;
    float xToFrequency (float px) const noexcept;
    float gainToY (float gainDb) const noexcept;
    float yToGain (float py) const noexcept;

    // Where point i is drawn and grabbed: its mapped position held inside the display.
    juce::Point<float> pointCentre (int index) const noexcept;

    // The whole spectrum display over the area; nothing until a spectrum has been taken over.
    void drawAnalyzer (juce::Graphics& g, juce::Rectangle<int> area) const;

    // What tests and the editor read back.
    int getSoloBand() const noexcept { return soloBand; }
    juce::TextButton& getSoloButton (int band) { return rows[(size_t) band].solo; }
    juce::Slider& getGainKnob() noexcept { return gainKnob; }
    juce::Slider& getBandKnob (int band, int which);   // 0 comp, 1 level, 2 sat
    GainReductionMeter& getMeter (int band) { return rows[(size_t) band].meter; }
    juce::String getLoudnessText() const { return loudnessValue.getText(); }
    juce::Rectangle<int> getDisplayArea() const noexcept { return displayArea; }
    const std::vector<float>& getSpectrumCopy() const noexcept { return spectrumCopy; }
    const std::array<MasterEqPoint, 3>& getEqPoints() const noexcept { return eqPoints; }
    int getDragIndex() const noexcept { return dragIndex; }

    // The loudness readout's text for a short-term loudness in LUFS.
    static juce::String loudnessText (float lufs);

private:
    struct Row
    {
        juce::Label caption;
        juce::Slider compKnob;
        juce::Label compLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> compAttachment;
        GainReductionMeter meter;
        juce::Slider levelKnob;
        juce::Label levelLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment;
        juce::Slider satKnob;
        juce::Label satLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> satAttachment;
        juce::TextButton solo { "SOLO" };
    };

    void readEqPointsFromBus();
    void handOverPoint (int index);
    // One reference line through 'level' at 1 kHz, falling 3 dB per octave.
    void drawSlopeLine (juce::Graphics& g, juce::Rectangle<int> area, float level, juce::Colour colour,
                        float lineWidth) const;
    void drawPoints (juce::Graphics& g, juce::Rectangle<int> area) const;

    QuillonPluginAudioProcessor& processor;
    std::array<Row, 4> rows;
    juce::Slider gainKnob;
    juce::Label gainCaption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    MascotRotaryLookAndFeel knobLookAndFeel;
    juce::Label loudnessValue;
    juce::Label loudnessUnit;
    juce::Label loudnessCaption;
    juce::Rectangle<int> displayArea;
    std::vector<float> spectrumCopy;
    std::vector<float> incomingSpectrum;   // fixed-size landing place for the analyser's hand-over
    std::array<MasterEqPoint, 3> eqPoints { { { 200.0f, 0.0f, true, 0.0f },
                                              { 2000.0f, 0.0f, true, 0.0f },
                                              { 8000.0f, 0.0f, true, 0.0f } } };
    int dragIndex = -1;
    bool dragging = false;
    int soloBand = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterControlsComponent)
};
