// The drawing vocabulary, every look-and-feel's widgets and the landed widgets, for review.

#include "ui/ComicDrawing.h"
#include "ui/GainReductionMeter.h"
#include "ui/Mascot.h"
#include "ui/MascotRotaryLookAndFeel.h"
#include "ui/RoutingMapComponent.h"
#include "ui/SongBadge.h"
#include "ui/UiLookAndFeel.h"

#include "Snapshots.h"
#include "support/UiTestSupport.h"

#include <memory>

namespace
{
    // Builds one sheet of standard JUCE widgets under the given look-and-feel and renders them,
    // with a heading, over a controls sunburst into an 870 x 490 image. The widgets are owned by a
    // local OwnedArray, so they are deleted when the function returns.
    juce::Image widgetSheet (juce::LookAndFeel& lf, const juce::String& heading)
    {
        juce::OwnedArray<juce::Component> widgets;
        // Takes ownership of a widget, applies the sheet's look-and-feel and places it. It returns
        // the same pointer so the caller can keep configuring the widget.
        const auto add = [&widgets, &lf] (juce::Component* c, juce::Rectangle<int> bounds)
        {
            widgets.add (c);
            c->setLookAndFeel (&lf);
            c->setBounds (bounds);
            return c;
        };
        // Each button carries a component ID next to its text, so the sheet shows the same widget
        // type under several IDs, including the empty one.
        const auto button = [&] (const juce::String& id, const juce::String& text, juce::Rectangle<int> bounds)
        {
            auto* b = new juce::TextButton (text);
            b->setComponentID (id);
            return static_cast<juce::TextButton*> (add (b, bounds));
        };

        button ("cta", "Calculate", { 20, 60, 260, 64 });
        button ("", "Plain", { 300, 60, 140, 44 });
        button ("mini", "Reset", { 460, 60, 100, 34 });
        button ("help", "?", { 580, 60, 40, 40 });
        button ("step", "-", { 640, 60, 44, 44 });
        button ("step", "+", { 700, 60, 44, 44 });
        button ("reset", "Reset key", { 760, 66, 90, 24 });
        // The toggle is set without a notification, so no listener fires; the sheet only needs to
        // show the on state.
        auto* toggled = button ("", "On", { 300, 120, 140, 44 });
        toggled->setClickingTogglesState (true);
        toggled->setToggleState (true, juce::dontSendNotification);
        // Disabled, and placed directly below the enabled "Reset" mini button at the same x, so
        // the two states can be compared.
        button ("mini", "Off", { 460, 120, 100, 34 })->setEnabled (false);

        // This ComboBox and the unnamed one below differ only in component ID and size, so both
        // renderings can be compared side by side.
        auto* field = new juce::ComboBox();
        field->setComponentID ("field");
        field->addItemList ({ "A minor", "C major", "F# minor" }, 1);
        field->setSelectedId (1, juce::dontSendNotification);
        add (field, { 20, 190, 220, 44 });

        auto* combo = new juce::ComboBox();
        combo->addItemList ({ "440 Hz", "432 Hz" }, 1);
        combo->setSelectedId (1, juce::dontSendNotification);
        add (combo, { 260, 196, 160, 30 });

        auto* bright = new juce::Label ({}, "White label");
        bright->setColour (juce::Label::textColourId, juce::Colours::white);
        add (bright, { 440, 190, 200, 40 });
        add (new juce::Label ({}, "Dark label over two lines when long"), { 640, 180, 210, 60 });

        // Fifteen knob IDs, one knob per ID, so the loop below places fifteen knobs.
        const char* knobIds[] = { "comp", "deesser", "cut", "character", "sub", "snap", "tube", "air",
                                  "duck", "delay", "room", "sat", "level", "gain", "unknown" };
        int index = 0;
        for (const auto* id : knobIds)
        {
            auto* knob = new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob->setComponentID (id);
            // A Slider's range defaults to 0 to 10, so index / 14 * 10 spreads the values evenly
            // from 0 on the first knob to 10 on the fifteenth. For example, index 7 gives 5.
            knob->setValue ((double) index / 14.0 * 10.0, juce::dontSendNotification);
            // Eight knobs fit in a row, 104 pixels apart. Index 9 lands in row 1 at x = 20 + 1 *
            // 104 = 124, y = 260 + 110 = 370.
            add (knob, { 20 + (index % 8) * 104, 260 + (index / 8) * 110, 90, 90 });
            ++index;
        }

        // The widgets have no parent component, so their bounds act directly as positions on the
        // sheet. They are painted in the order they were added.
        auto image = renderImage (870, 490, [&] (juce::Graphics& g)
        {
            drawControlsSunburst (g, { 0, 0, 870, 490 }, 0);
            g.setColour (juce::Colours::black);
            g.setFont (makeDisplayFont (22.0f, 0.0f));
            g.drawText (heading, 20, 10, 700, 40, juce::Justification::centredLeft);
            for (auto* w : widgets)
                paintComponent (g, *w);
        });

        // Clears each widget's look-and-feel pointer before the OwnedArray deletes the widgets, so
        // no widget still refers to the caller's look-and-feel when either is destroyed.
        for (auto* w : widgets)
            w->setLookAndFeel (nullptr);
        return image;
    }
}

// Draws the shared drawing helpers on one 900 x 620 sheet: two sunbursts with different centres
// and colours, outlined and plain text, a comic panel, three speech bubbles and four controls
// sunbursts.
QUILLON_SNAPSHOT (Primitives)
{
    save (renderImage (900, 620, [] (juce::Graphics& g)
    {
        drawSunburst (g, { 10.0f, 10.0f, 280.0f, 200.0f }, 150.0f, 110.0f, juce::Colour (0xff0c1e3c), juce::Colour (0xff132d56), 7.5f);
        drawSunburst (g, { 300.0f, 10.0f, 280.0f, 200.0f }, 440.0f, 200.0f, juce::Colours::orange, juce::Colours::yellow, 20.0f);

        drawOutlinedText (g, "QUILLON", { 600, 20, 280, 60 }, makeDisplayFont (40.0f, 0.04f), accentColour(), 2,
                          juce::Justification::centred, true);
        drawOutlinedText (g, "Outlined r1", { 600, 90, 280, 40 }, makeDisplayFont (24.0f, 0.0f), creamColour(), 1,
                          juce::Justification::centred, false);
        g.setColour (juce::Colours::black);
        g.setFont (makePlainFont (16.0f));
        g.drawText ("Plain font: 120.0 BPM, A minor, 440 Hz", 600, 140, 280, 30, juce::Justification::centred);

        drawComicPanel (g, { 10, 230, 280, 150 });
        drawSpeechBubble (g, { 310, 230, 260, 130 }, "DETECTED KEY", "The plug-in listens while the song plays and suggests a key.",
                          22.0f, 14.0f, 30);
        // A long title in a bubble only 160 pixels wide tests how a title is fitted to a narrow
        // width.
        drawSpeechBubble (g, { 600, 230, 160, 110 }, "A VERY LONG TITLE THAT SHRINKS", "Short body", 22.0f, 14.0f, 100);
        // An empty title shows the body-only layout.
        drawSpeechBubble (g, { 780, 230, 110, 110 }, {}, "Body only, no title here", 22.0f, 13.0f, 10);

        for (int type = 0; type < 4; ++type)
        {
            const juce::Rectangle<int> area (10 + type * 222, 400, 210, 200);
            // The fourth area passes 5 instead of 3, so types 0, 1, 2 and 5 are drawn, each in a
            // 210 x 200 area 222 pixels apart.
            drawControlsSunburst (g, area, type == 3 ? 5 : type);
        }
    }, juce::Colour (0xff12294a)), "primitives");
}

// One 760 x 480 hero panel with a headline at its top left and the mascot avatar at its lower
// right.
QUILLON_SNAPSHOT (HeroPanel)
{
    save (renderImage (800, 520, [] (juce::Graphics& g)
    {
        drawHeroPanel (g, { 20.0f, 20.0f, 760.0f, 480.0f }, 0.5f, 0.42f, 11, 0.85f);
        drawOutlinedText (g, "MIX HELPER", { 40, 40, 400, 70 }, makeDisplayFont (44.0f, 0.02f), accentColour(), 2,
                          juce::Justification::centredLeft, true);
        drawMascotAvatar (g, { 560.0f, 280.0f, 180.0f, 180.0f }, 8.0f, 10.0f);
    }, juce::Colour (0xff12294a)), "hero-panel");
}

// The mascot and its avatar at several sizes, each also in a 200 x 100 box, so both are seen in a
// non-square area.
QUILLON_SNAPSHOT (Mascot)
{
    save (renderImage (760, 340, [] (juce::Graphics& g)
    {
        drawMascot (g, { 10.0f, 10.0f, 320.0f, 320.0f });
        drawMascotAvatar (g, { 360.0f, 20.0f, 200.0f, 100.0f }, 10.0f, 12.0f);
        drawMascot (g, { 360.0f, 160.0f, 200.0f, 100.0f });
        drawMascot (g, { 600.0f, 20.0f, 112.0f, 112.0f });
        drawMascotAvatar (g, { 600.0f, 180.0f, 64.0f, 64.0f }, 4.0f, 5.0f);
    }, juce::Colour (0xff12294a)), "mascot");
}

// The same widget sheet under each of the three look-and-feels, one image each. The look-and-feels
// are locals of this renderer, so they outlive every sheet built from them.
QUILLON_SNAPSHOT (LookAndFeels)
{
    QuillonLookAndFeel quillon;
    UiLookAndFeel ui;
    MascotRotaryLookAndFeel mascot;
    save (widgetSheet (quillon, "QuillonLookAndFeel"), "lookandfeel-quillon");
    save (widgetSheet (ui, "UiLookAndFeel"), "lookandfeel-ui");
    save (widgetSheet (mascot, "MascotRotaryLookAndFeel"), "lookandfeel-mascot-rotary");
}

// A grid of gain-reduction meters: each of five source values is drawn once vertically in the left
// block and once horizontally in the right.
QUILLON_SNAPSHOT (GainReductionMeter)
{
    save (renderImage (420, 200, [] (juce::Graphics& g)
    {
        // The values run from no reduction up to 12 dB and include 2.0 and 4.5, the values the
        // strip panels set.
        const float sources[] = { 0.0f, 2.0f, 4.5f, 8.0f, 12.0f };
        for (int i = 0; i < 5; ++i)
        {
            const auto source = sources[i];
            for (bool horizontal : { false, true })
            {
                GainReductionMeter meter;
                meter.setHorizontal (horizontal);
                meter.valueSource = [source] { return source; };
                // The timer callback is run sixty times by hand, because no message loop runs here
                // to drive it.
                for (int t = 0; t < 60; ++t)
                    meter.timerCallback();
                // Vertical meters are 22 x 160 and sit 36 pixels apart from x = 15. Horizontal
                // meters are 180 x 22 and sit 34 pixels apart from y = 15, so the 12 dB meters
                // land at x = 159 and y = 151.
                if (horizontal)
                    meter.setBounds (220, 15 + i * 34, 180, 22);
                else
                    meter.setBounds (15 + i * 36, 20, 22, 160);
                paintComponent (g, meter);
            }
        }
    }, juce::Colour (0xffe5e7eb)), "gain-reduction-meter");
}

// Five song badges side by side: one hovered, one showing only "Not set", one too narrow for its
// long tempo text and one only 3 pixels wide.
QUILLON_SNAPSHOT (SongBadge)
{
    const auto background = juce::Colour (0xff12294a);
    save (renderImage (520, 140, [] (juce::Graphics& g)
    {
        // Builds a fresh badge for each placement and paints it through paintBadge with an
        // explicit hover flag, so a hover can be shown without a mouse. The saved state undoes the
        // origin shift after each badge.
        const auto place = [&g] (int x, int width, bool hovered, const char* a, const char* b, const char* c)
        {
            SongBadge badge;
            badge.setSize (width, 109);
            badge.setLines (a, b, c);
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, 15);
            badge.paintBadge (g, hovered);
        };
        place (15, 115, false, "120 BPM", "Am", "440 Hz");
        place (145, 115, true, "87.5 BPM", "F#m", "432 Hz");
        place (275, 115, false, "Not set", "", "");
        place (405, 60, false, "A much longer tempo text", "Am", "440 Hz");
        // A 3-pixel width at x = 480 runs the drawing at a degenerate size while staying inside
        // the 520-pixel image.
        place (480, 3, false, "120 BPM", "Am", "440 Hz");
    }, background), "song-badge");
}

// The routing map at a 586-pixel height and three widths, 734, double it and half of it, then two
// hover states made by synthetic mouse moves.
QUILLON_SNAPSHOT (RoutingMap)
{
    const auto render = [] (RoutingMapComponent& map)
    {
        // Calls paint directly rather than paintEntireComponent, so only the map's own drawing
        // appears, without any children.
        return renderImage (map.getWidth(), map.getHeight(), [&map] (juce::Graphics& g) { map.paint (g); },
                            juce::Colour (0xff12294a));
    };
    for (auto size : { juce::Point<int> (734, 586), juce::Point<int> (1468, 586), juce::Point<int> (367, 586) })
    {
        RoutingMapComponent map;
        map.setSize (size.x, size.y);
        save (render (map), "routing-map-" + juce::String (size.x) + "x" + juce::String (size.y));
    }

    // The hover images use a fresh 734 x 586 map, so none of the sized maps above carries state
    // into them.
    RoutingMapComponent map;
    map.setSize (734, 586);
    // The position (200, 149) is saved as the hi-hat hover and (600, 300) as the master hover.
    // Both positions are in the map's own coordinates.
    map.mouseMove (mouseEventAt (map, { 200, 149 }, { 200, 149 }, false));
    save (render (map), "routing-map-hover-hihat");
    map.mouseMove (mouseEventAt (map, { 600, 300 }, { 600, 300 }, false));
    save (render (map), "routing-map-hover-master");
}
