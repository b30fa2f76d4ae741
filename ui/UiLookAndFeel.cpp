/*
 * Styles buttons by their component ID and restyles the combo box whose ID is "field", handing
 * every other button and box to QuillonLookAndFeel. getButtonStyle is the one lookup that
 * background, font and text drawing each call, so all three see the same style. The caption size
 * can come from the component's "fontPx" property. Background and text both shrink the face by the
 * shadow offset and move it by half that offset when pressed, so the caption follows the face.
 */
#include "ui/UiLookAndFeel.h"

#include "ui/ComicDrawing.h"

#include <algorithm>

namespace
{
    const juce::Identifier fontPxProperty ("fontPx");
    const juce::String fieldId ("field");
    const juce::String stepId ("step");
    const juce::String ctaId ("cta");

    // A missing property reads as 0.
    float fontPxOf (const juce::Component& component)
    {
        return (float) static_cast<double> (component.getProperties()[fontPxProperty]);
    }

    // Returns the multiplier callers apply to alpha: 1 when enabled, otherwise the given value.
    float enabledFactor (const juce::Component& component, float disabled)
    {
        return component.isEnabled() ? 1.0f : disabled;
    }
}

bool UiLookAndFeel::getButtonStyle (const juce::Button& button, ButtonStyle& style)
{
    const auto id = button.getComponentID();
    // The property replaces the fallback only when it is above zero, so a missing, zero or
    // negative "fontPx" keeps it: a "cta" with fontPx 18 gets 18, without it 26.
    const auto captionSize = [&button] (float fallback)
    {
        const auto px = fontPxOf (button);
        return px > 0.0f ? px : fallback;
    };

    // Values follow the field order corner, outline, shadowX, shadowY, fontPx, emphasis. "step"
    // has fontPx 0, so it gets no font of its own and its caption is drawn as shapes instead.
    if (id == ctaId)          style = { 14.0f, 4.0f, 3.0f, 4.0f, captionSize (26.0f), 1.0f };
    else if (id == "mini")    style = { 10.0f, 3.0f, 2.0f, 2.0f, captionSize (14.0f), 0.0f };
    else if (id == "help")    style = { 8.0f, 3.0f, 2.0f, 2.0f, captionSize (17.0f), 0.0f };
    else if (id == stepId)    style = { 10.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    else if (id == "reset")   style = { 7.0f, 2.0f, 0.0f, 0.0f, captionSize (10.0f), 0.0f };
    else                      return false;
    return true;
}

void UiLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonStyle s;
    if (! getButtonStyle (button, s))
    {
        QuillonLookAndFeel::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                  shouldDrawButtonAsDown);
        return;
    }

    // Pressing moves the face half-way into its shadow.
    const auto dx = shouldDrawButtonAsDown ? s.shadowX / 2.0f : 0.0f;
    const auto dy = shouldDrawButtonAsDown ? s.shadowY / 2.0f : 0.0f;
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    // The face is the button less the shadow room, clamped at zero: width 100 with shadowX 3 gives
    // a 97 wide face, and the shadow drawn 3 px right shows as a 3 px strip.
    const auto fw = width - std::min (width, s.shadowX);
    const auto fh = height - std::min (height, s.shadowY);

    // Styles with no offset skip the shadow, which would lie wholly under the face.
    if (s.shadowX > 0.0f || s.shadowY > 0.0f)
    {
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (dx + s.shadowX, dy + s.shadowY, fw, fh, s.cornerSize);
    }

    auto face = shouldDrawButtonAsHighlighted ? backgroundColour.brighter (0.12f) : backgroundColour;
    if (shouldDrawButtonAsDown)
        face = face.darker (0.15f);
    // A disabled button scales the face alpha by 0.55, so 255 becomes 140.
    const auto alpha = std::min (255, juce::roundToInt ((float) face.getAlpha() * enabledFactor (button, 0.55f)));
    g.setColour (face.withAlpha ((juce::uint8) alpha));
    g.fillRoundedRectangle (dx, dy, fw, fh, s.cornerSize);

    // The stroke is inset by half its thickness so it stays inside the face, the corner shrinks to
    // match, and the max keeps sizes non-negative on very small buttons.
    const auto o = s.outlineThickness;
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (dx + o / 2.0f, dy + o / 2.0f, std::max (0.0f, fw - o), std::max (0.0f, fh - o),
                            s.cornerSize - o / 2.0f, o);
}

juce::Font UiLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    ButtonStyle s;
    // A style with fontPx 0 falls back to the base font.
    if (getButtonStyle (button, s) && s.fontPx > 0.0f)
        return makeDisplayFont (s.fontPx, 0.0f);
    return QuillonLookAndFeel::getTextButtonFont (button, buttonHeight);
}

void UiLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonStyle s;
    if (! getButtonStyle (button, s))
    {
        QuillonLookAndFeel::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // Integer geometry for the text rectangle; pressing a "cta" truncates the 1.5 px shift to 1.
    const auto shadowX = (int) s.shadowX;
    const auto shadowY = (int) s.shadowY;
    const auto fw = button.getWidth() - std::min (button.getWidth(), shadowX);
    const auto fh = button.getHeight() - std::min (button.getHeight(), shadowY);
    const auto dx = shouldDrawButtonAsDown ? (int) (s.shadowX * 0.5f) : 0;
    const auto dy = shouldDrawButtonAsDown ? (int) (s.shadowY * 0.5f) : 0;

    // Disabled captions are drawn at alpha 153 (255 times 0.6).
    const auto alpha = std::min (255, juce::roundToInt (255.0f * enabledFactor (button, 0.6f)));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) alpha));

    if (button.getComponentID() == stepId)
    {
        // A drawn minus or plus reads better than a glyph of any font at these sizes.
        const auto cx = (float) fw / 2.0f + (float) dx;
        const auto cy = (float) fh / 2.0f + (float) dy;
        // With a 40 px face: L is 8.8 and t is 4, so the bar is 17.6 by 4. Text other than "+"
        // draws only the minus.
        const auto L = (float) fh * 0.22f;
        const auto t = std::max ((float) fh * 0.1f, 3.0f);
        g.fillRoundedRectangle (cx - L, cy - t / 2.0f, 2.0f * L, t, t * 0.4f);
        if (button.getButtonText() == "+")
            g.fillRoundedRectangle (cx - t / 2.0f, cy - L, t, 2.0f * L, t * 0.4f);
        return;
    }

    // Only "cta" passes a nonzero second argument (0.04, from emphasis 1); the others pass 0.
    const auto caption = button.getComponentID() == ctaId ? button.getButtonText().toUpperCase()
                                                          : button.getButtonText();
    g.setFont (makeDisplayFont (s.fontPx, s.emphasis * 0.04f));
    // The caption is centred in the face, not the whole button, and is cut short with an ellipsis
    // when it does not fit.
    g.drawText (caption, juce::Rectangle<int> (dx, dy, fw, fh), juce::Justification::centred, true);
}

void UiLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                  int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    if (box.getComponentID() != fieldId)
    {
        QuillonLookAndFeel::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    // The page paints the field itself; the box adds only its arrow.
    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path arrow;
    // The arrow is 13 px wide and 9 px tall, centred 20 px from the right edge, inside the 30 px
    // that positionComboBoxText leaves free.
    arrow.addTriangle (w - 26.5f, h / 2.0f - 3.0f, w - 13.5f, h / 2.0f - 3.0f, w - 20.0f, h / 2.0f + 6.0f);
    g.setColour (juce::Colours::black);
    g.fillPath (arrow);
}

juce::Font UiLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (box.getComponentID() != fieldId)
        return QuillonLookAndFeel::getComboBoxFont (box);

    // A present property is used as it is, even 0; only a missing one falls back to 21.
    const auto* size = box.getProperties().getVarPointer (fontPxProperty);
    return makeDisplayFont (size != nullptr ? (float) static_cast<double> (*size) : 21.0f, 0.0f);
}

void UiLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (box.getComponentID() != fieldId)
    {
        QuillonLookAndFeel::positionComboBoxText (box, label);
        return;
    }

    // The label starts 10 px in and stops 30 px short of the right edge, clear of the arrow.
    label.setBounds (10, 1, box.getWidth() - 40, box.getHeight() - 2);
    const auto font = getComboBoxFont (box);
    // Setters run only on a change, so repeated layout passes leave the label untouched.
    if (label.getFont() != font)
        label.setFont (font);
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}
