#pragma once

#include "ui/QuillonLookAndFeel.h"

// The main editor's look-and-feel: button styles chosen by the button's component ID (with the
// optional "fontPx" property for the caption size) and a borderless "field" combo box.
class UiLookAndFeel : public QuillonLookAndFeel
{
public:
    struct ButtonStyle
    {
        float cornerSize = 0.0f;
        float outlineThickness = 0.0f;
        float shadowX = 0.0f;           // shadow offset, also the room kept free for it
        float shadowY = 0.0f;
        float fontPx = 0.0f;            // caption size for the display font; 0: no font of its own
        float emphasis = 0.0f;          // 1 for the call-to-action style
    };

    // Fills the style for the button's ID and returns true; false when the ID has no style.
    static bool getButtonStyle (const juce::Button& button, ButtonStyle& style);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
