/*
 * Checks the look-and-feel classes by recording what they draw, or by rendering a snapshot, and
 * comparing colours, rectangles and fonts. Component IDs select the styling: a knob's ID chooses
 * its accent colour, and a button's ID chooses a ButtonStyle whose optional fontPx property can
 * replace the default caption size. A combo box with the "field" ID becomes an arrow beside a
 * display-font label. IDs that match nothing fall back to a shared accent or to the house button.
 */
#include "ui/ComicDrawing.h"
#include "ui/MascotRotaryLookAndFeel.h"
#include "ui/UiLookAndFeel.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using Kind = RecordedDraw::Kind;

namespace
{
    // Compares x, y, width and height each within the tolerance, since path bounds carry float
    // rounding.
    void expectRect (const juce::Rectangle<float>& actual, juce::Rectangle<float> expected, float tolerance = 0.01f)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
    }

    // Holds a text button set up with the style-selecting ID, a caption and a size, all three of
    // which the drawing calls read from the button.
    struct StyledButton
    {
        juce::TextButton button;

        StyledButton (const juce::String& id, const juce::String& text, int width, int height)
        {
            button.setComponentID (id);
            button.setButtonText (text);
            button.setSize (width, height);
        }
    };
}

TEST (LookAndFeel, KnobAccentByComponentId)
{
    // Matching is exact: capitalised, empty, trailing-space and unknown IDs all get the same
    // fallback accent, and delay and pingpong share one accent.
    const struct { const char* id; juce::uint32 accent; } cases[] = {
        { "comp", 0xffdc2626 }, { "deesser", 0xffea580c }, { "cut", 0xffca8a04 }, { "character", 0xffb45309 },
        { "sub", 0xff9b1c1c }, { "snap", 0xff15803d }, { "tube", 0xff92400e }, { "air", 0xff0369a1 },
        { "duck", 0xff0891b2 }, { "delay", 0xff4f46e5 }, { "pingpong", 0xff4f46e5 }, { "room", 0xff059669 },
        { "sat", 0xff7c3aed }, { "level", 0xff1d4ed8 }, { "gain", 0xff0d9488 },
        { "Comp", 0xff6b7280 }, { "", 0xff6b7280 }, { "comp ", 0xff6b7280 }, { "reverb", 0xff6b7280 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobAccentColour (c.id), juce::Colour (c.accent)) << "'" << c.id << "'";
}

TEST (LookAndFeel, KnobFaceShowsTheAccentForEveryKnobLook)
{
    QuillonLookAndFeel quillon;
    UiLookAndFeel ui;
    MascotRotaryLookAndFeel mascot;
    for (juce::LookAndFeel* lf : std::initializer_list<juce::LookAndFeel*> { &quillon, &ui, &mascot })
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setComponentID ("pingpong");
        knob.setLookAndFeel (lf);
        knob.setBounds (0, 0, 100, 100);
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        knob.setLookAndFeel (nullptr);

        // r = 38 round (50, 50): the face's lower right is clear of pointer and highlight.
        EXPECT_EQ (image.getPixelAt (62, 68), juce::Colour (0xff4f46e5));
        // (50, 10) lies 40 pixels above the centre, beyond the 38-pixel face, so it falls on the
        // rim; (62, 68) is about 21.6 from the centre, well inside the face.
        EXPECT_EQ (image.getPixelAt (50, 10), juce::Colours::black) << "rim";
    }
}

TEST (LookAndFeel, ButtonStylesById)
{
    // A positive fontPx replaces the ID's default caption size (cta 26 → 30, help 17 → 12, reset
    // 10 → 11.5), a negative one is ignored (mini keeps 14), and step reports 0 even when given
    // 40; unmatched IDs, including upper-case CTA, report no style.
    const struct { const char* id; double fontPx; bool styled; UiLookAndFeel::ButtonStyle style; } cases[] = {
        { "cta", 0.0, true, { 14, 4, 3, 4, 26, 1 } },   { "cta", 30.0, true, { 14, 4, 3, 4, 30, 1 } },
        { "mini", 0.0, true, { 10, 3, 2, 2, 14, 0 } },  { "mini", -5.0, true, { 10, 3, 2, 2, 14, 0 } },
        { "help", 12.0, true, { 8, 3, 2, 2, 12, 0 } },  { "help", 0.0, true, { 8, 3, 2, 2, 17, 0 } },
        { "step", 40.0, true, { 10, 3, 0, 0, 0, 0 } },
        { "reset", 0.0, true, { 7, 2, 0, 0, 10, 0 } },  { "reset", 11.5, true, { 7, 2, 0, 0, 11.5f, 0 } },
        { "CTA", 0.0, false, {} }, { "", 0.0, false, {} }, { "field", 0.0, false, {} },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setComponentID (c.id);
        // A fontPx of 0 in the table means the property is left unset, not set to 0.
        if (c.fontPx != 0.0)
            button.getProperties().set ("fontPx", c.fontPx);

        UiLookAndFeel::ButtonStyle s;
        ASSERT_EQ (UiLookAndFeel::getButtonStyle (button, s), c.styled) << c.id;
        if (! c.styled)
            continue;
        EXPECT_FLOAT_EQ (s.cornerSize, c.style.cornerSize) << c.id;
        EXPECT_FLOAT_EQ (s.outlineThickness, c.style.outlineThickness) << c.id;
        EXPECT_FLOAT_EQ (s.shadowX, c.style.shadowX) << c.id;
        EXPECT_FLOAT_EQ (s.shadowY, c.style.shadowY) << c.id;
        EXPECT_FLOAT_EQ (s.fontPx, c.style.fontPx) << c.id << " fontPx " << c.fontPx;
        EXPECT_FLOAT_EQ (s.emphasis, c.style.emphasis) << c.id;
    }
}

TEST (LookAndFeel, CtaButtonFaceAndShadowMoveTogetherWhenPressed)
{
    UiLookAndFeel lf;
    StyledButton cta ("cta", "calculate", 200, 60);
    const auto yellow = juce::Colour (0xffffc925);

    // The unpressed face is the button shrunk by the shadow offset (3, 4) to 197 × 56; when
    // pressed, face and shadow both shift by half that offset, (1.5, 2), so the gap between them
    // is kept.
    const struct { bool down; juce::Rectangle<float> shadow, face; } cases[] = {
        { false, { 3.0f, 4.0f, 197.0f, 56.0f }, { 0.0f, 0.0f, 197.0f, 56.0f } },
        { true, { 4.5f, 6.0f, 197.0f, 56.0f }, { 1.5f, 2.0f, 197.0f, 56.0f } },
    };
    for (const auto& c : cases)
    {
        const auto fills = only (recordDraws (200, 60, [&] (juce::Graphics& g)
        {
            lf.drawButtonBackground (g, cta.button, yellow, false, c.down);
        }), Kind::path);
        // The three path fills come in order: black shadow, face, black outline.
        ASSERT_EQ (fills.size(), 3u);
        EXPECT_EQ (fills[0].colour, juce::Colours::black);
        expectRect (fills[0].bounds, c.shadow);
        EXPECT_EQ (fills[1].colour, juce::Colour (c.down ? 0xffddae20 : 0xffffc925)); // pressed: 15 % darker
        expectRect (fills[1].bounds, c.face);
        EXPECT_EQ (fills[2].colour, juce::Colours::black);
        expectRect (fills[2].bounds, c.face, 0.1f);   // the 4-pixel outline hugs the face
    }
}

TEST (LookAndFeel, CtaCaptionIsUpperCaseDisplayFontWithEmphasis)
{
    UiLookAndFeel lf;
    StyledButton cta ("cta", "go", 200, 60);
    cta.button.getProperties().set ("fontPx", 30);

    const auto glyphs = only (recordDraws (200, 60, [&] (juce::Graphics& g) { lf.drawButtonText (g, cta.button, false, false); }), Kind::glyph);
    ASSERT_EQ (glyphs.size(), 2u);
    const auto& font = glyphs.front().font;
    EXPECT_EQ (font.getTypefaceName(), "Archivo Black");
    // Height 35.4 is fontPx 30 × 1.18; kerning of 0.04 is applied when drawing, while
    // getTextButtonFont below reports the same face with no extra kerning.
    EXPECT_NEAR (font.getHeight(), 35.4f, 1.0e-4f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.04f);
    EXPECT_EQ (glyphs.front().colour, juce::Colours::black);

    // The caption is "GO", not "go": compare with the glyph of an upper-case G.
    juce::Array<int> expectedGlyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions ("GO", expectedGlyphs, offsets);
    EXPECT_NEAR (glyphs[1].bounds.getX() - glyphs[0].bounds.getX(), offsets[1] - offsets[0], 0.01f);

    const auto reported = lf.getTextButtonFont (cta.button, 60);
    EXPECT_EQ (reported.getTypefaceName(), "Archivo Black");
    EXPECT_NEAR (reported.getHeight(), 35.4f, 1.0e-4f);
    EXPECT_FLOAT_EQ (reported.getExtraKerningFactor(), 0.0f);
}

TEST (LookAndFeel, StepButtonDrawsAGlyphInsteadOfItsText)
{
    UiLookAndFeel lf;
    // Only + draws a second, vertical bar; - and x both draw the single horizontal bar, and no
    // text glyph is drawn for any of them.
    const struct { const char* text; size_t bars; } cases[] = { { "+", 2 }, { "-", 1 }, { "x", 1 } };
    for (const auto& c : cases)
    {
        StyledButton step ("step", c.text, 40, 50);
        const auto draws = recordDraws (40, 50, [&] (juce::Graphics& g) { lf.drawButtonText (g, step.button, false, false); });
        EXPECT_TRUE (only (draws, Kind::glyph).empty()) << c.text;
        const auto bars = only (draws, Kind::path);
        ASSERT_EQ (bars.size(), c.bars) << c.text;
        // Arms span fh x 0.44 round the face's centre; thickness max(fh x 0.1, 3).
        expectRect (bars[0].bounds, { 20.0f - 11.0f, 25.0f - 2.5f, 22.0f, 5.0f });
        if (c.bars == 2)
            expectRect (bars[1].bounds, { 20.0f - 2.5f, 25.0f - 11.0f, 5.0f, 22.0f });
    }
}

TEST (LookAndFeel, DisabledMiniButtonFades)
{
    UiLookAndFeel lf;
    StyledButton mini ("mini", "Reset", 100, 30);
    mini.button.setEnabled (false);
    const auto face = juce::Colour (0xffffc925);

    const auto fills = only (recordDraws (100, 30, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, mini.button, face, false, false); }), Kind::path);
    ASSERT_EQ (fills.size(), 3u);
    // When disabled, the face keeps its colour at alpha 140 and the caption is drawn black at
    // alpha 153.
    EXPECT_EQ (fills[1].colour, face.withAlpha ((juce::uint8) 140));

    const auto glyphs = only (recordDraws (100, 30, [&] (juce::Graphics& g) { lf.drawButtonText (g, mini.button, false, false); }), Kind::glyph);
    ASSERT_FALSE (glyphs.empty());
    EXPECT_EQ (glyphs.front().colour, juce::Colours::black.withAlpha ((juce::uint8) 153));
}

TEST (LookAndFeel, UnstyledButtonsUseTheHouseButton)
{
    UiLookAndFeel ui;
    QuillonLookAndFeel quillon;
    StyledButton plain ("", "OK", 100, 40);
    for (juce::LookAndFeel_V4* lf : std::initializer_list<juce::LookAndFeel_V4*> { &ui, &quillon })
    {
        const auto fills = only (recordDraws (100, 40, [&] (juce::Graphics& g)
        {
            lf->drawButtonBackground (g, plain.button, juce::Colours::red, true, false);
        }), Kind::path);
        ASSERT_EQ (fills.size(), 3u);
        // The house button on 100 × 40 draws a translucent black shadow at (2.5, 3.5, 99, 39),
        // then a face brightened because the highlighted flag is true.
        EXPECT_EQ (fills[0].colour, juce::Colours::black.withAlpha ((juce::uint8) 76));
        expectRect (fills[0].bounds, { 2.5f, 3.5f, 99.0f, 39.0f });
        EXPECT_EQ (fills[1].colour, juce::Colour (0xffff2121)); // red, 15 % brighter

        // Both looks give a bold font 23.2 high for a 40-pixel button.
        const auto font = lf->getTextButtonFont (plain.button, 40);
        EXPECT_NEAR (font.getHeight(), 23.2f, 1.0e-4f);
        EXPECT_TRUE (font.isBold());
    }
    // At 60 pixels the height is 24, not 1.5 × 23.2, so the font size does not scale in proportion
    // with the button.
    EXPECT_NEAR (quillon.getTextButtonFont (plain.button, 60).getHeight(), 24.0f, 1.0e-4f);
}

TEST (LookAndFeel, LabelsUseTheBoldLabelFontAndOutlineBrightText)
{
    QuillonLookAndFeel lf;
    // Bright text gets eight black outline copies before the text itself, nine glyphs in all; dark
    // text is drawn once.
    const struct { juce::uint32 colour; size_t copies; } cases[] = { { 0xffffffff, 9 }, { 0xff12294a, 1 } };
    for (const auto& c : cases)
    {
        juce::Label label ({}, "I");
        label.setFont (juce::Font (12.0f));
        label.setColour (juce::Label::textColourId, juce::Colour (c.colour));
        label.setSize (80, 30);

        const auto glyphs = only (recordDraws (80, 30, [&] (juce::Graphics& g) { lf.drawLabel (g, label); }), Kind::glyph);
        ASSERT_EQ (glyphs.size(), c.copies);
        for (size_t i = 0; i + 1 < glyphs.size(); ++i)
            EXPECT_EQ (glyphs[i].colour, juce::Colours::black.withAlpha ((juce::uint8) 230));
        EXPECT_EQ (glyphs.back().colour, juce::Colour (c.colour));
        // The label's own size-12 font is replaced by a bold font 20 high.
        EXPECT_NEAR (glyphs.back().font.getHeight(), 20.0f, 1.0e-4f);
        EXPECT_TRUE (glyphs.back().font.isBold());
    }
}

TEST (LookAndFeel, FieldComboBoxIsAnArrowAndADisplayFontLabel)
{
    UiLookAndFeel lf;
    juce::ComboBox box;
    box.setComponentID ("field");
    box.setSize (200, 40);

    const auto draws = recordDraws (200, 40, [&] (juce::Graphics& g) { lf.drawComboBox (g, 200, 40, false, 0, 0, 200, 40, box); });
    // A field box draws only its arrow, a single black path near the right edge, with no
    // background.
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0].colour, juce::Colours::black);
    expectRect (draws[0].bounds, { 173.5f, 17.0f, 13.0f, 9.0f });

    juce::Label label;
    lf.positionComboBoxText (box, label);
    // The label sits 10 in from the left and stops before the arrow; with no fontPx its height is
    // 21 × 1.18, and with fontPx 18 it is 18 × 1.18, the same factor as the cta caption.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 1, 160, 38));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (label.getFont().getTypefaceName(), "Archivo Black");
    EXPECT_NEAR (label.getFont().getHeight(), 21.0f * 1.18f, 1.0e-4f);

    box.getProperties().set ("fontPx", 18);
    EXPECT_NEAR (lf.getComboBoxFont (box).getHeight(), 18.0f * 1.18f, 1.0e-4f);

    juce::ComboBox other;
    other.setSize (200, 40);
    juce::Label otherLabel;
    lf.positionComboBoxText (other, otherLabel);
    // A box without the field ID gets a 1-pixel inset, a wider label of 170 and a plain font 16
    // high.
    EXPECT_EQ (otherLabel.getBounds(), juce::Rectangle<int> (1, 1, 170, 38));
    EXPECT_NEAR (lf.getComboBoxFont (other).getHeight(), 16.0f, 1.0e-4f);
}
