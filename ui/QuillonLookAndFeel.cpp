/*
 * Draws the plug-in's comic-style buttons, labels and rotary knobs on top of the framework's V4
 * look-and-feel. The constructor sets the default palette. The text-button and label draw methods
 * get their fonts from the matching font overrides, so a size change made there reaches both
 * layout and painting. Each knob's face colour comes from knobAccentColour, looked up by the
 * slider's component ID, so a slider given an ID outside that table is drawn grey.
 */
#include "ui/QuillonLookAndFeel.h"

#include <algorithm>
#include <cmath>

QuillonLookAndFeel::QuillonLookAndFeel()
{
    // Defaults for every component using this look-and-feel; the editor adds popup-menu colours
    // later and per-button colours override these through findColour.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff12294a));
    setColour (juce::Label::textColourId, juce::Colours::black);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffc925));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe03030));
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff111111));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
}

// Draws three layers in order: a translucent shadow, the face, then a black outline.
void QuillonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // One pixel smaller than the button, clamped at zero. For a 100x40 button, w = 99, h = 39 and
    // the corner is 0.3 * 39 = 11.7.
    const auto w = (float) std::max (button.getWidth() - 1, 0);
    const auto h = (float) std::max (button.getHeight() - 1, 0);
    const auto corner = std::min (w, h) * 0.3f;

    // 76 of 255 alpha gives a shadow at roughly 30% black, shifted 2 px right and 3 px down from
    // the face.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    g.fillRoundedRectangle (2.5f, 3.5f, w, h, corner);

    auto face = backgroundColour;
    // Pressed wins over hover: a held button that is also under the mouse is drawn darker, not
    // brighter.
    if (shouldDrawButtonAsDown)
        face = face.darker (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        face = face.brighter (0.15f);
    g.setColour (face);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);

    g.setColour (juce::Colours::black);
    // A hovered button gets a thicker outline as well as a brighter face.
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, corner, shouldDrawButtonAsHighlighted ? 2.5f : 2.0f);
}

juce::Font QuillonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 58% of the button height, capped at 24: a 34 px button gets about 19.7, a 50 px button gets
    // 24.
    return juce::Font (std::min ((float) buttonHeight * 0.58f, 24.0f), juce::Font::plain).boldened();
}

void QuillonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Uses the same font override as layout, so text size always follows the button's current
    // height.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId));
    // Text is inset 4 px at the sides and 2 px top and bottom, limited to one line and centred;
    // the inset sizes clamp at zero for tiny buttons.
    g.drawFittedText (button.getButtonText(), 4, 2, std::max (0, button.getWidth() - 8),
                      std::max (0, button.getHeight() - 4), juce::Justification::centred, 1);
}

juce::Font QuillonLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (20.0f, juce::Font::plain).boldened();
}

void QuillonLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label's own text editor is open, that editor draws the text, so painting here
    // would show it twice.
    if (label.isBeingEdited())
        return;

    const auto colour = label.findColour (juce::Label::textColourId);
    g.setFont (getLabelFont (label));

    // Draws the whole text at a pixel offset, at most two lines and with no horizontal squashing
    // (minimum scale 1.0).
    const auto fitAt = [&] (int x, int y)
    {
        g.drawFittedText (label.getText(), juce::Rectangle<int> (x, y, label.getWidth(), label.getHeight()),
                          label.getJustificationType(), 2, 1.0f);
    };

    // Bright text gets a one-pixel black outline so it reads on any backdrop.
    if (colour.getBrightness() > 0.6f)
    {
        // Eight copies at every neighbouring offset build the outline; the centre copy in the real
        // colour is drawn last so it sits on top.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 230));
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                if (i != 0 || j != 0)
                    fitAt (i, j);
    }

    g.setColour (colour);
    fitAt (0, 0);
}

// Paints, back to front: a drop shadow, a black rim 3.5 px wider than the face, the accent face, a
// lighter inner ring, a glossy highlight and a pointer.
void QuillonLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    // The knob radius is 38% of the smaller side: a 100x80 area gives r = 30.4, centred in the
    // area.
    const auto r = (float) std::min (width, height) * 0.38f;
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.fillEllipse (cx - r + 3.0f, cy - r + 4.0f, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::black);
    g.fillEllipse (cx - r - 3.5f, cy - r - 3.5f, 2.0f * (r + 3.5f), 2.0f * (r + 3.5f));

    // The face colour depends only on the slider's component ID, not on its value.
    const auto accent = knobAccentColour (slider.getComponentID());
    g.setColour (accent);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (accent.brighter (0.25f).withAlpha ((juce::uint8) 255));
    g.drawEllipse (cx - r + 2.0f, cy - r + 2.0f, 2.0f * (r - 2.0f), 2.0f * (r - 2.0f), 1.5f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 71));
    g.fillEllipse (cx - 0.65f * r, cy - 0.7f * r, 0.45f * r, 0.38f * r);

    // Rotary angles count clockwise from twelve o'clock, while cos/sin start at three o'clock;
    // subtracting half pi aligns them. With start 1.2 pi, end 2.8 pi and position 0.5, the angle
    // is 1.5 pi, so cos = 0 and sin = -1 and the tip points straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle)
                     - juce::MathConstants<float>::halfPi;
    const juce::Point<float> centre (cx, cy);
    // The pointer reaches 72% of the radius, so the 6 px tip dot stays inside the face.
    const juce::Point<float> tip (cx + std::cos (angle) * 0.72f * r, cy + std::sin (angle) * 0.72f * r);

    // A wide black stroke under a narrower white one gives the pointer its outline.
    g.setColour (juce::Colours::black);
    g.drawLine (juce::Line<float> (centre, tip), 4.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (juce::Line<float> (centre, tip), 2.2f);
    const auto tipDot = juce::Rectangle<float> (tip.x - 3.0f, tip.y - 3.0f, 6.0f, 6.0f);
    g.fillEllipse (tipDot);
    g.setColour (juce::Colours::black);
    g.drawEllipse (tipDot, 1.0f);
}

// Linear search over a fixed table; the first exact, case-sensitive match wins.
juce::Colour knobAccentColour (const juce::String& componentId)
{
    struct Accent { const char* id; juce::uint32 argb; };
    // "delay" and "pingpong" share one colour.
    static constexpr Accent accents[] {
        { "comp", 0xffdc2626 }, { "deesser", 0xffea580c }, { "cut", 0xffca8a04 }, { "character", 0xffb45309 },
        { "sub", 0xff9b1c1c }, { "snap", 0xff15803d }, { "tube", 0xff92400e }, { "air", 0xff0369a1 },
        { "duck", 0xff0891b2 }, { "delay", 0xff4f46e5 }, { "pingpong", 0xff4f46e5 }, { "room", 0xff059669 },
        { "sat", 0xff7c3aed }, { "level", 0xff1d4ed8 }, { "gain", 0xff0d9488 }
    };

    for (const auto& accent : accents)
        if (componentId == accent.id)
            return juce::Colour (accent.argb);
    // Fallback for any ID not in the table, including an empty one.
    return juce::Colour (0xff6b7280);
}
