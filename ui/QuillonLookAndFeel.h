#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The comic style for the framework's standard widgets: black outlines, offset shadows, bold
// type and bright fills for buttons, labels and rotary knobs.
class QuillonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuillonLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

// A knob's face colour, chosen by the slider's component ID (exact match); grey for any other.
juce::Colour knobAccentColour (const juce::String& componentId);
