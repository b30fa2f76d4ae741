/*
 * Paints the amber song card and turns a release without drag into onClick. paint asks the
 * component whether the mouse is over it and hands that to paintBadge, which draws the shadow, the
 * face, the outline, the heading and the three lines. mouseEnter and mouseExit only repaint, so
 * the hover colour follows the mouse. setLines stores the texts and repaints.
 */
#include "ui/SongBadge.h"

#include "ui/ComicDrawing.h"

#include <algorithm>

namespace
{
    constexpr float shadowOffset = 3.0f;
    constexpr float cornerSize = 14.0f;
    constexpr float outlineThickness = 3.0f;
    constexpr int headingRowHeight = 22;
}

SongBadge::SongBadge()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SongBadge::setLines (const juce::String& first, const juce::String& second, const juce::String& third)
{
    line1 = first;
    line2 = second;
    line3 = third;
    repaint();
}

void SongBadge::paint (juce::Graphics& g)
{
    paintBadge (g, isMouseOver (false));
}

void SongBadge::paintBadge (juce::Graphics& g, bool hovered) const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Three pixels are kept for the shadow; the min keeps the face at zero instead of negative on
    // a badge under 3 pixels.
    const auto w = width - std::min (width, shadowOffset);
    const auto h = height - std::min (height, shadowOffset);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (shadowOffset, shadowOffset, w, h, cornerSize);

    g.setColour (juce::Colour (hovered ? 0xffffd041 : 0xffffc925));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);

    g.setColour (juce::Colours::black);
    // Inset by half the stroke, so the outline stays within the face.
    g.drawRoundedRectangle (outlineThickness * 0.5f, outlineThickness * 0.5f,
                            std::max (0.0f, w - outlineThickness), std::max (0.0f, h - outlineThickness),
                            cornerSize - outlineThickness * 0.5f, outlineThickness);

    // Text is inset 4 pixels at the sides and 9 at the top and bottom.
    auto area = juce::Rectangle<int> (4, 9, juce::roundToInt (std::max (0.0f, w - 8.0f)),
                                      juce::roundToInt (std::max (0.0f, h - 18.0f)));

    g.setFont (makeDisplayFont (15.0f, 0.0f));
    g.drawText ("SONG", area.removeFromTop (std::min (headingRowHeight, area.getHeight())),
                juce::Justification::centred, true);

    // Three rows from the top; the last one takes what integer division leaves over.
    const auto rowHeight = area.getHeight() / 3;
    g.setFont (makeDisplayFont (13.0f, 0.0f));
    // Example: a 104-high badge gives a 101-high face and a 61-high area below the heading, so
    // rows of 20, 20 and 21.
    g.drawText (line1, area.removeFromTop (std::min (area.getHeight(), rowHeight)), juce::Justification::centred, true);
    g.drawText (line2, area.removeFromTop (std::min (area.getHeight(), rowHeight)), juce::Justification::centred, true);
    g.drawText (line3, area, juce::Justification::centred, true);
}

void SongBadge::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void SongBadge::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void SongBadge::mouseUp (const juce::MouseEvent& event)
{
    // A drag started on the badge does not count as a click.
    if (! event.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}
