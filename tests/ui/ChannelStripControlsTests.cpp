/*
 * Checks the per-strip controls panel for every strip kind against a fixed table and a few pinned
 * layouts: knobs, captions, parameter attachments, the switch and listen buttons, meters, bounds
 * at set sizes, listen-band behaviour and the background sunburst. Helpers build a panel from the
 * processor's descriptor found by key, press buttons through their mouse handlers, and advance
 * meters by calling their timer callback directly. The listen band lives on the processor's
 * channel strip. The panel only acts when its strip is the selected role, and
 * updateCompRiderButton brings the panel's lit buttons and dimming back in line with the strip.
 */
#include "ui/ChannelStripControlsComponent.h"

#include "core/PluginProcessor.h"
#include "support/Roles.h"
#include "support/UiTestSupport.h"
#include "ui/ComicDrawing.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

namespace
{
    // One knob as the panel should show it. The component ID is shared by every Character knob,
    // and both Pocket and Layer use "level", so the ID alone does not identify a knob.
    struct KnobRow
    {
        const char* caption;
        const char* componentId;
        const char* parameterId;
    };

    // Plain constant data, so this long table costs the compiler nothing to initialise.
    constexpr int maxKnobs = 9;

    // Expected make-up of one strip kind's panel, found by its descriptor key, so the table's
    // order need not follow the descriptors; only its length must match.
    struct StripCase
    {
        const char* key;
        // Rows after the listed knobs are zero-initialised, so their caption is nullptr; that is
        // the end marker countKnobs looks for.
        KnobRow knobs[maxKnobs];        // left to right, ended by an empty caption
        const char* switchText;         // nullptr: no Phase or Stability button
        // The parameter the switch toggles; only read when switchText is non-null.
        const char* switchParameter;
        // Whether the panel has a listen button for the cut band.
        bool cutListen;
        // How many boost-band listen buttons the panel has, compared with
        // getNumBoostListenButtons.
        int boostListens;
        // Whether the panel has a de-esser gain-reduction meter; the table sets it only for vocal
        // and the backing vocal bus.
        bool deEsserMeter;
    };

    // The vocal entry fills all nine rows, so countKnobs stops it by the maxKnobs bound rather
    // than a null caption.
    constexpr StripCase stripCases[] {
        { "vocal",
          { { "Comp", "comp", "vocal_threshold" }, { "DeEsser", "deesser", "vocal_deesserAmount" },
            { "Cut", "cut", "vocal_cutGain" }, { "Character", "character", "vocal_boost1Gain" },
            { "Character", "character", "vocal_boost2Gain" }, { "Character", "character", "vocal_boost3Gain" },
            { "Air", "air", "vocal_airAmount" }, { "Delay", "delay", "vocal_delayLevel" },
            { "Room", "room", "vocal_roomLevel" } },
          "Stability", "vocal_stabilityOn", true, 3, true },
        { "backingVocalBus",
          { { "Comp", "comp", "backingVocalBus_threshold" }, { "DeEsser", "deesser", "backingVocalBus_deesserAmount" },
            { "Air", "air", "backingVocalBus_airAmount" }, { "Room", "room", "backingVocalBus_roomLevel" } },
          "Stability", "backingVocalBus_stabilityOn", false, 0, true },
        { "bass",
          { { "Comp", "comp", "bass_threshold" }, { "Cut", "cut", "bass_cutGain" },
            { "Character", "character", "bass_boost1Gain" }, { "Character", "character", "bass_boost2Gain" },
            { "Tube", "tube", "bass_tubeAmount" }, { "Pocket", "level", "bass_pocket" } },
          "Phase", "bass_phaseInvert", true, 2, false },
        { "instrumentBus",
          { { "Comp", "comp", "instrumentBus_threshold" }, { "Cut", "cut", "instrumentBus_cutGain" },
            { "Character", "character", "instrumentBus_boostGain" }, { "Room", "room", "instrumentBus_roomLevel" } },
          nullptr, nullptr, true, 1, false },
        { "melodyBus",
          { { "Comp", "comp", "melodyBus_threshold" }, { "Character", "character", "melodyBus_boost1Gain" },
            { "Character", "character", "melodyBus_boost2Gain" }, { "Ping-Pong", "delay", "melodyBus_delayLevel" },
            { "Room", "room", "melodyBus_roomLevel" } },
          nullptr, nullptr, false, 2, false },
        { "drumBus",
          { { "Comp", "comp", "drumBus_threshold" }, { "Air", "air", "drumBus_airAmount" },
            { "Room", "room", "drumBus_roomLevel" } },
          nullptr, nullptr, false, 0, false },
        { "kick",
          { { "Comp", "comp", "kick_threshold" }, { "Cut", "cut", "kick_cutGain" },
            { "Character", "character", "kick_boost1Gain" }, { "Character", "character", "kick_boost2Gain" },
            { "Sub", "sub", "kick_subAmount" } },
          nullptr, nullptr, true, 2, false },
        { "snare",
          { { "Comp", "comp", "snare_threshold" }, { "Cut", "cut", "snare_cutGain" },
            { "Character", "character", "snare_boost1Gain" }, { "Character", "character", "snare_boost2Gain" },
            { "Character", "character", "snare_boost3Gain" }, { "Snap", "snap", "snare_snapAmount" },
            { "Layer", "level", "snare_layerLevel" } },
          "Phase", "snare_phaseInvert", true, 3, false },
        { "hihat",
          { { "Comp", "comp", "hihat_threshold" }, { "Cut", "cut", "hihat_cutGain" },
            { "Character", "character", "hihat_boostGain" } },
          nullptr, nullptr, true, 1, false },
        { "tom1",
          { { "Comp", "comp", "tom1_threshold" }, { "Cut", "cut", "tom1_cutGain" },
            { "Character", "character", "tom1_boost1Gain" }, { "Character", "character", "tom1_boost2Gain" } },
          nullptr, nullptr, true, 2, false },
        { "tom2",
          { { "Comp", "comp", "tom2_threshold" }, { "Cut", "cut", "tom2_cutGain" },
            { "Character", "character", "tom2_boost1Gain" }, { "Character", "character", "tom2_boost2Gain" } },
          nullptr, nullptr, true, 2, false },
        { "tom3",
          { { "Comp", "comp", "tom3_threshold" }, { "Cut", "cut", "tom3_cutGain" },
            { "Character", "character", "tom3_boost1Gain" }, { "Character", "character", "tom3_boost2Gain" } },
          nullptr, nullptr, true, 2, false },
        { "tom4",
          { { "Comp", "comp", "tom4_threshold" }, { "Cut", "cut", "tom4_cutGain" },
            { "Character", "character", "tom4_boost1Gain" }, { "Character", "character", "tom4_boost2Gain" } },
          nullptr, nullptr, true, 2, false },
        { "overhead",
          { { "Comp", "comp", "overhead_threshold" }, { "Cut", "cut", "overhead_cutGain" },
            { "Character", "character", "overhead_boost1Gain" }, { "Character", "character", "overhead_boost2Gain" } },
          "Phase", "overhead_phaseInvert", true, 2, false },
    };

    // Counts rows up to the first null caption or maxKnobs. For example drumBus lists three knobs,
    // so row 3 has a null caption and the result is 3; vocal runs to 9.
    size_t countKnobs (const StripCase& c)
    {
        size_t n = 0;
        while (n < (size_t) maxKnobs && c.knobs[n].caption != nullptr)
            ++n;
        return n;
    }

    // Linear search of the processor's descriptors by key. An unknown key records a non-fatal
    // gtest failure and returns -1.
    int stripIndexOf (const QuillonPluginAudioProcessor& processor, const juce::String& key)
    {
        for (int i = 0; i < (int) processor.channelDescriptors.size(); ++i)
            if (processor.channelDescriptors[(size_t) i].key == key)
                return i;
        ADD_FAILURE() << "no strip with key " << key;
        return -1;
    }

    // The panel gets the processor, the strip's descriptor and its index, which ties its controls
    // and listen buttons to that one strip.
    std::unique_ptr<ChannelStripControlsComponent> makePanel (QuillonPluginAudioProcessor& processor,
                                                              const juce::String& key)
    {
        const auto index = stripIndexOf (processor, key);
        return std::make_unique<ChannelStripControlsComponent> (processor, processor.channelDescriptors[(size_t) index],
                                                                index);
    }

    // A real press and release in the middle of the button.
    void click (juce::Button& button)
    {
        // Equal from and to points make clickOrDrag send only a mouseDown and a mouseUp, with no
        // drag in between.
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        clickOrDrag (button, centre, centre);
    }

    // Drives the meter's timer callback directly, so its shown value moves without a message loop.
    // The tests use 40 calls and expect the value within 0.05 dB of its target.
    void tick (GainReductionMeter& meter, int times)
    {
        for (int i = 0; i < times; ++i)
            meter.timerCallback();
    }

    // Reads the band held by the processor's channel strip, not the panel's copy. In these tests
    // -2 means normal play, -1 the cut band and 0 upward a boost band.
    int stripListenBand (const QuillonPluginAudioProcessor& processor, const juce::String& key)
    {
        // The strip's band is atomic, since the audio thread reads it.
        return processor.channelStrips[(size_t) stripIndexOf (processor, key)]->listenBand.load();
    }
}

// For each table entry: knob count and order, caption and slider style, slider range equal to the
// parameter's, both directions of each attachment, then meters, the switch's toggling, and every
// listen button's text and colours.
TEST (ChannelStripControls, EveryKindHasItsKnobsCaptionsButtonsAndTwoWayAttachments)
{
    QuillonPluginAudioProcessor processor;
    // One table entry per descriptor, so a strip kind added or removed without updating the table
    // fails here.
    ASSERT_EQ (std::size (stripCases), processor.channelDescriptors.size());

    for (const auto& expected : stripCases)
    {
        // The trace names the strip kind on every failure inside this iteration.
        SCOPED_TRACE (expected.key);
        auto panel = makePanel (processor, expected.key);
        panel->setSize (1000, 200);

        const auto& knobs = panel->getKnobs();
        // Must hold before the loop indexes expected.knobs with the panel's indices.
        ASSERT_EQ (knobs.size(), countKnobs (expected));
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            const auto& row = expected.knobs[i];
            SCOPED_TRACE (row.parameterId);
            auto& slider = *knobs[i]->slider;
            // Captions must match the table word for word; several knobs share the caption
            // "Character".
            EXPECT_EQ (knobs[i]->caption->getText(), row.caption);
            EXPECT_EQ (knobs[i]->caption->getJustificationType(), juce::Justification::centred);
            EXPECT_EQ (slider.getComponentID(), row.componentId);
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (slider.isTextBoxEditable());
            // Both the slider and its caption must be visible.
            EXPECT_TRUE (slider.isVisible() && knobs[i]->caption->isVisible());
            // Sliders are direct children of the panel, which the small-size test relies on when
            // it walks getChildren.
            EXPECT_EQ (slider.getParentComponent(), panel.get());

            // Every knob's parameter ID must exist in the processor's parameter tree.
            auto* parameter = processor.parameters.getParameter (row.parameterId);
            ASSERT_NE (parameter, nullptr);
            const auto range = processor.parameters.getParameterRange (row.parameterId);
            // The slider must span exactly the parameter's range.
            EXPECT_DOUBLE_EQ (slider.getMinimum(), range.start);
            EXPECT_DOUBLE_EQ (slider.getMaximum(), range.end);

            // Host to knob.
            parameter->setValueNotifyingHost (0.25f);
            // Normalised 0.25 is mapped through the parameter's range; a tolerance of one interval
            // allows the slider to land on a neighbouring step.
            EXPECT_NEAR (slider.getValue(), range.convertFrom0to1 (0.25f), range.interval);

            // Knob to host.
            const auto target = range.snapToLegalValue (range.convertFrom0to1 (0.75f));
            // The target is snapped to a legal value first, so the raw parameter can match it
            // closely. The synchronous notification makes the attachment write the parameter
            // before the next line reads it.
            slider.setValue (target, juce::sendNotificationSync);
            // The tolerance absorbs float rounding in the normalised round trip.
            EXPECT_NEAR (processor.parameters.getRawParameterValue (row.parameterId)->load(), target, 1.0e-4f);
        }

        // Only the first knob, the compressor, has its text-box size pinned.
        EXPECT_EQ (knobs.front()->slider->getTextBoxWidth(), 70) << "the compressor's text box";
        EXPECT_EQ (knobs.front()->slider->getTextBoxHeight(), 20);

        // Every strip kind has a compressor meter; whether it has a de-esser meter must match the
        // table.
        ASSERT_NE (panel->getCompressorMeter(), nullptr);
        EXPECT_EQ (panel->getDeEsserMeter() != nullptr, expected.deEsserMeter);

        // Null when the strip kind has neither a Phase nor a Stability button.
        auto* switchButton = panel->getSwitchButton();
        if (expected.switchText == nullptr)
        {
            EXPECT_EQ (switchButton, nullptr);
        }
        else
        {
            ASSERT_NE (switchButton, nullptr);
            EXPECT_EQ (switchButton->getButtonText(), expected.switchText);
            auto* parameter = processor.parameters.getParameter (expected.switchParameter);
            ASSERT_NE (parameter, nullptr);

            // Setting the parameter from the host must light the button. Each click then flips the
            // parameter between 0 and 1, which checks the attachment in both directions.
            parameter->setValueNotifyingHost (1.0f);
            EXPECT_TRUE (switchButton->getToggleState());
            click (*switchButton);
            EXPECT_FALSE (switchButton->getToggleState());
            EXPECT_EQ (parameter->getValue(), 0.0f);
            click (*switchButton);
            EXPECT_EQ (parameter->getValue(), 1.0f);
        }

        // Cut listen first, then the boosts, so every listen button gets the same checks.
        EXPECT_EQ (panel->getCutListenButton() != nullptr, expected.cutListen);
        ASSERT_EQ (panel->getNumBoostListenButtons(), expected.boostListens);
        std::vector<juce::TextButton*> listens;
        if (auto* cut = panel->getCutListenButton())
            listens.push_back (cut);
        for (int i = 0; i < expected.boostListens; ++i)
            listens.push_back (panel->getBoostListenButton (i));
        for (auto* button : listens)
        {
            EXPECT_EQ (button->getButtonText(), "L");
            // Clicks do not toggle the listen buttons themselves; their state follows the strip's
            // listen band, as the listening test checks.
            EXPECT_FALSE (button->getClickingTogglesState());
            EXPECT_FALSE (button->getToggleState());
            // Both listen colours are the same for every strip kind.
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFFFC925));
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF1A6EBF));
        }
    }
}

// One strip per switch text: vocal's Stability and overhead's Phase, each with its own off and on
// colours and white text in both states.
TEST (ChannelStripControls, SwitchColours)
{
    QuillonPluginAudioProcessor processor;
    const struct { const char* key; juce::uint32 off, on; } cases[] {
        { "vocal", 0xFF0A0A0A, 0xFFCC2200 },
        { "overhead", 0xFF1D4ED8, 0xFFDC2626 },
    };
    for (const auto& c : cases)
    {
        auto panel = makePanel (processor, c.key);
        // Dereferenced unchecked, because the table gives both keys a switch.
        auto& button = *panel->getSwitchButton();
        // The key is streamed into each message, since there is no SCOPED_TRACE here.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (c.off)) << c.key;
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (c.on)) << c.key;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::white) << c.key;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colours::white) << c.key;
    }
}

// Pins exact pixel bounds for three strips at channel-page sizes, so any layout change shows up as
// a specific rectangle.
TEST (ChannelStripControls, ColumnsAndButtonRowAtTheChannelPageSize)
{
    QuillonPluginAudioProcessor processor;

    struct Placement
    {
        const char* key;
        int width, height;
        std::vector<juce::Rectangle<int>> knobs;      // sliders, left to right
        std::vector<juce::Rectangle<int>> captions;   // only the first two, enough to fix the caption row
        juce::Rectangle<int> compressorMeter, deEsserMeter, switchButton;
        std::vector<juce::Rectangle<int>> listens;    // cut first, then the boosts
    };

    // Vocal: 9 columns of 111 between a 42 and a 28 pixel meter column. Melody bus: no cut band,
    // so its first listen button stands under its first boost knob. Snare: the Phase switch.
    const Placement cases[] {
        { "vocal", 1090, 178,
          { { 10, 39, 111, 90 }, { 163, 39, 111, 90 }, { 302, 39, 111, 90 }, { 413, 39, 111, 90 },
            { 524, 39, 111, 90 }, { 635, 39, 111, 90 }, { 746, 39, 111, 90 }, { 857, 39, 111, 90 },
            { 968, 39, 111, 90 } },
          { { 10, 19, 111, 20 }, { 163, 19, 111, 20 } },
          { 125, 23, 34, 102 }, { 277, 22, 22, 104 }, { 12, 136, 107, 22 },
          { { 304, 135, 107, 24 }, { 415, 135, 107, 24 }, { 526, 135, 107, 24 }, { 637, 135, 107, 24 } } },
        { "melodyBus", 790, 178,
          { { 10, 39, 145, 90 }, { 197, 39, 145, 90 }, { 342, 39, 145, 90 }, { 487, 39, 145, 90 },
            { 632, 39, 145, 90 } },
          { { 10, 19, 145, 20 }, { 197, 19, 145, 20 } },
          { 159, 23, 34, 102 }, {}, {},
          { { 199, 135, 141, 24 }, { 344, 135, 141, 24 } } },
        { "snare", 850, 178,
          { { 10, 39, 112, 90 }, { 164, 39, 112, 90 }, { 276, 39, 112, 90 }, { 388, 39, 112, 90 },
            { 500, 39, 112, 90 }, { 612, 39, 112, 90 }, { 724, 39, 112, 90 } },
          { { 10, 19, 112, 20 }, { 164, 19, 112, 20 } },
          { 126, 23, 34, 102 }, {}, { 12, 135, 108, 24 },
          { { 166, 135, 108, 24 }, { 278, 135, 108, 24 }, { 390, 135, 108, 24 }, { 502, 135, 108, 24 } } },
    };

    for (const auto& c : cases)
    {
        // Each case uses its own panel, sized to that strip's page width and height.
        SCOPED_TRACE (c.key);
        auto panel = makePanel (processor, c.key);
        panel->setSize (c.width, c.height);

        const auto& knobs = panel->getKnobs();
        ASSERT_EQ (knobs.size(), c.knobs.size());
        // For example, vocal's first knob ends at 121. The 42-pixel compressor column takes it to
        // 163, the second knob ends at 274, the 28-pixel de-esser column takes it to 302, and the
        // rest follow every 111 pixels.
        for (size_t i = 0; i < knobs.size(); ++i)
            EXPECT_EQ (knobs[i]->slider->getBounds(), c.knobs[i]) << "knob " << i;
        // Captions sit directly above their knobs: y 19 plus height 20 meets the knobs' top at 39.
        for (size_t i = 0; i < c.captions.size(); ++i)
            EXPECT_EQ (knobs[i]->caption->getBounds(), c.captions[i]) << "caption " << i;

        EXPECT_EQ (panel->getCompressorMeter()->getBounds(), c.compressorMeter);
        // Strips without a de-esser meter or switch leave those expected rectangles empty, and
        // these checks are skipped.
        if (auto* meter = panel->getDeEsserMeter())
        {
            EXPECT_EQ (meter->getBounds(), c.deEsserMeter);
        }
        if (auto* button = panel->getSwitchButton())
        {
            EXPECT_EQ (button->getBounds(), c.switchButton);
        }

        std::vector<juce::TextButton*> listens;
        if (auto* cut = panel->getCutListenButton())
            listens.push_back (cut);
        // Same order as the expected listens: cut first, then boosts by index.
        for (int i = 0; i < panel->getNumBoostListenButtons(); ++i)
            listens.push_back (panel->getBoostListenButton (i));
        ASSERT_EQ (listens.size(), c.listens.size());
        // Each listen button sits under its knob, inset 2 pixels on each side. For example,
        // vocal's cut knob spans 302 to 413 and its button 304 to 411.
        for (size_t i = 0; i < listens.size(); ++i)
            EXPECT_EQ (listens[i]->getBounds(), c.listens[i]) << "listen " << i;
    }
}

// At zero, tiny, and wide-but-short sizes, every child with non-empty bounds must lie inside the
// panel less a 10-pixel margin. Children shrunk to nothing are exempt.
TEST (ChannelStripControls, SmallPanelsKeepEveryControlInsideTheWorkingArea)
{
    QuillonPluginAudioProcessor processor;
    const juce::Point<int> sizes[] { { 0, 0 }, { 60, 30 }, { 300, 60 }, { 500, 100 }, { 2000, 90 } };
    for (const auto& descriptor : processor.channelDescriptors)
        for (const auto size : sizes)
        {
            // A fresh panel for each size, so one size's layout cannot carry into the next.
            auto panel = makePanel (processor, descriptor.key);
            panel->setSize (size.x, size.y);
            // std::max keeps the area non-negative below 20 pixels. At 60x30 it is 40x10; at 0x0
            // it is empty, so every child must then be empty too.
            const juce::Rectangle<int> working (10, 10, std::max (0, size.x - 20), std::max (0, size.y - 20));
            for (auto* child : panel->getChildren())
            {
                const auto b = child->getBounds();
                if (! b.isEmpty())
                {
                    EXPECT_TRUE (working.contains (b))
                        << descriptor.key << " at " << size.x << "x" << size.y << ": " << b.toString();
                }
            }
        }
}

// Clicks vocal listen buttons in a scripted order. After each click it checks the panel's band,
// the strip's band, which button is lit, and that only the heard band's knob stays at full alpha
// while the other cut and boost knobs dim to 0.35.
TEST (ChannelStripControls, ListeningMovesLightsAndDimsAndTheStripFollows)
{
    QuillonPluginAudioProcessor processor;
    // Makes vocal the selected role; listen clicks only act on the selected strip's panel, as the
    // later tests show.
    roles::select (processor, "Vocal");
    auto panel = makePanel (processor, "vocal");
    panel->setSize (1090, 178);

    const auto cut = panel->getCutListenButton();
    // Fetches each boost listen button by index when needed.
    const auto boost = [&panel] (int i) { return panel->getBoostListenButton (i); };

    struct Step
    {
        juce::TextButton* clicked;
        int band;
        float cutAlpha;
        float boostAlphas[3];
    };
    // Clicking an unlit button moves straight to its band; clicking the lit one returns to -2,
    // where nothing is dimmed.
    const Step steps[] {
        { boost (1), 1, 0.35f, { 0.35f, 1.0f, 0.35f } },
        { cut, -1, 1.0f, { 0.35f, 0.35f, 0.35f } },       // straight to another band
        { boost (0), 0, 0.35f, { 1.0f, 0.35f, 0.35f } },
        { boost (0), -2, 1.0f, { 1.0f, 1.0f, 1.0f } },    // the lit button again: back to normal
        { cut, -1, 1.0f, { 0.35f, 0.35f, 0.35f } },
        { cut, -2, 1.0f, { 1.0f, 1.0f, 1.0f } },
    };

    for (const auto& step : steps)
    {
        click (*step.clicked);
        SCOPED_TRACE (testing::Message() << "band " << step.band);
        // The panel's band and the strip's band must agree after every click.
        EXPECT_EQ (panel->getListenBand(), step.band);
        EXPECT_EQ (stripListenBand (processor, "vocal"), step.band);

        // Exactly one button is lit: the cut button for -1, boost i for band i, none for -2.
        EXPECT_EQ (cut->getToggleState(), step.band == -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (boost (i)->getToggleState(), step.band == i) << "button " << i;

        // Component alpha is held in 8 bits, so half of 1/255 is as close as 0.35 can be matched.
        EXPECT_NEAR (panel->getCutKnob()->getAlpha(), step.cutAlpha, 0.5f / 255.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (panel->getBoostKnob (i)->getAlpha(), step.boostAlphas[i], 0.5f / 255.0f) << "boost knob " << i;

        // Compressor, de-esser, air, delay and room never dim.
        for (const auto& knob : panel->getKnobs())
        {
            // Skips the cut knob and every "character" knob, the boosts; all other knobs must stay
            // at full alpha.
            if (knob->slider.get() != panel->getCutKnob() && knob->slider->getComponentID() != "character")
            {
                EXPECT_NEAR (knob->slider->getAlpha(), 1.0f, 0.5f / 255.0f) << knob->parameterId;
            }
        }
    }
}

// Two panels share one processor with vocal selected. The kick panel must neither show vocal gain
// reduction nor change either strip's listen band.
TEST (ChannelStripControls, APanelActsOnlyOnItsOwnStrip)
{
    QuillonPluginAudioProcessor processor;
    roles::select (processor, "Vocal");

    auto kick = makePanel (processor, "kick");
    auto vocal = makePanel (processor, "vocal");
    kick->setSize (640, 178);
    vocal->setSize (1090, 178);

    // What the audio thread would publish for the playing vocal.
    auto& vocalStrip = *processor.channelStrips[(size_t) stripIndexOf (processor, "vocal")];
    // 6 dB of compressor and 4 dB of de-esser reduction, which the vocal meters must reach after
    // 40 ticks while the kick meter stays at 0.
    vocalStrip.compressorGainReductionDb = 6.0f;
    vocalStrip.deEsser.gainReductionDb = 4.0f;

    tick (*kick->getCompressorMeter(), 40);
    tick (*vocal->getCompressorMeter(), 40);
    tick (*vocal->getDeEsserMeter(), 40);
    EXPECT_EQ (kick->getCompressorMeter()->getShownDb(), 0.0f) << "the kick panel shows no vocal reduction";
    EXPECT_NEAR (vocal->getCompressorMeter()->getShownDb(), 6.0f, 0.05f);
    EXPECT_NEAR (vocal->getDeEsserMeter()->getShownDb(), 4.0f, 0.05f);

    // The vocal listens; a click on the kick panel must neither end nor move that.
    click (*vocal->getBoostListenButton (2));
    // A fatal check: the kick clicks below only make sense once vocal is listening to boost band
    // 2.
    ASSERT_EQ (stripListenBand (processor, "vocal"), 2);
    // Kick's cut listen button and both boost listen buttons in turn; none may light, dim the
    // kick's cut knob, or move vocal off band 2.
    for (auto* button : { kick->getCutListenButton(), kick->getBoostListenButton (0), kick->getBoostListenButton (1) })
    {
        click (*button);
        EXPECT_EQ (stripListenBand (processor, "vocal"), 2);
        EXPECT_EQ (stripListenBand (processor, "kick"), -2);
        EXPECT_EQ (kick->getListenBand(), -2);
        EXPECT_FALSE (button->getToggleState());
        EXPECT_NEAR (kick->getCutKnob()->getAlpha(), 1.0f, 0.5f / 255.0f);
    }
}

// Host restores are played by calling roles::select again. Calling updateCompRiderButton does what
// the panel's tick would, bringing its lit buttons and dimming in line with the strip's band.
TEST (ChannelStripControls, TickFollowsTheStripAfterAHostRestore)
{
    QuillonPluginAudioProcessor processor;
    roles::select (processor, "Vocal");
    auto panel = makePanel (processor, "vocal");
    panel->setSize (1090, 178);

    // What the panel shows at band -2: no lit listen button and every cut and boost knob at full
    // alpha.
    const auto expectNormalChain = [&]
    {
        EXPECT_EQ (panel->getListenBand(), -2);
        EXPECT_FALSE (panel->getCutListenButton()->getToggleState());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE (panel->getBoostListenButton (i)->getToggleState());
            EXPECT_NEAR (panel->getBoostKnob (i)->getAlpha(), 1.0f, 0.5f / 255.0f);
        }
        EXPECT_NEAR (panel->getCutKnob()->getAlpha(), 1.0f, 0.5f / 255.0f);
    };

    // A restore re-selects the same strip, which ends its listening.
    click (*panel->getBoostListenButton (1));
    // Re-selecting the same role resets the vocal strip to -2, while the panel still shows band 1
    // until it is updated.
    roles::select (processor, "Vocal");
    // Fatal if the reset did not happen, since the rest of the scenario assumes it.
    ASSERT_EQ (stripListenBand (processor, "vocal"), -2);
    panel->updateCompRiderButton();
    expectNormalChain();

    // Before the tick catches up, a click still acts on the strip's real band: it starts listening.
    click (*panel->getBoostListenButton (1));
    // The panel still shows band 1 but the strip is back at -2. The next click goes by the strip's
    // band, so it starts band 1 rather than ending it.
    roles::select (processor, "Vocal");
    click (*panel->getBoostListenButton (1));
    EXPECT_EQ (stripListenBand (processor, "vocal"), 1);
    EXPECT_EQ (panel->getListenBand(), 1);
    EXPECT_TRUE (panel->getBoostListenButton (1)->getToggleState());

    // A restore selects another strip: the panel goes dark and stays out of it.
    roles::select (processor, "Kick");
    panel->updateCompRiderButton();
    expectNormalChain();
    click (*panel->getBoostListenButton (0));
    EXPECT_EQ (stripListenBand (processor, "kick"), -2);
    EXPECT_EQ (stripListenBand (processor, "vocal"), -2);
    expectNormalChain();

    // A band set on the strip from elsewhere shows on the next tick.
    roles::select (processor, "Vocal");
    // Vocal is selected again, so setting -1 here is seen by the vocal panel once
    // updateCompRiderButton runs.
    processor.setStripListenBand (-1);
    panel->updateCompRiderButton();
    EXPECT_EQ (panel->getListenBand(), -1);
    EXPECT_TRUE (panel->getCutListenButton()->getToggleState());
    // Band -1 dims every boost knob, so boost 0 reads 0.35.
    EXPECT_NEAR (panel->getBoostKnob (0)->getAlpha(), 0.35f, 0.5f / 255.0f);
}

// Renders the amber (type 0) and blue (type 1) sunbursts as references and requires them to differ
// in more than 1000 pixels. It then checks that each panel's own paint matches exactly one of
// them.
TEST (ChannelStripControls, SunburstIsBlueForTheBusesAndAmberOtherwise)
{
    QuillonPluginAudioProcessor processor;
    const auto sunburstOf = [] (int type)
    {
        return renderImage (200, 120, [type] (juce::Graphics& g) { drawControlsSunburst (g, { 0, 0, 200, 120 }, type); });
    };
    const auto amber = sunburstOf (0);
    const auto blue = sunburstOf (1);
    // Ensures the two references are far apart, so a match below cannot be with the wrong one by
    // accident.
    ASSERT_GT (countDifferingPixels (amber, blue, 8), 1000);

    for (const auto& descriptor : processor.channelDescriptors)
    {
        auto panel = makePanel (processor, descriptor.key);
        panel->setSize (200, 120);
        const auto image = renderImage (200, 120, [&panel] (juce::Graphics& g) { panel->paint (g); });
        // The four bus keys must match the blue image; every other strip kind must match the amber
        // one.
        const auto isBus = descriptor.key == "drumBus" || descriptor.key == "instrumentBus"
                        || descriptor.key == "melodyBus" || descriptor.key == "backingVocalBus";
        // Only the panel's own paint is rendered, not its children, so at this size it must equal
        // the reference within 2 per channel in every pixel.
        EXPECT_EQ (countDifferingPixels (image, isBus ? blue : amber, 2), 0) << descriptor.key;
    }
}
