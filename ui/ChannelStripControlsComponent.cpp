/*
 * Builds a channel page's control panel from a ChannelDescriptor. It makes one captioned rotary
 * knob per parameter, each attached to the processor's parameters. Gain-reduction meters sit
 * beside the compressor and de-esser knobs, some keys get a phase or stability toggle, and there
 * are listen buttons for the cut band and each boost band. Listen state lives in listenBand: -2
 * for none, -1 for the cut band, 0 upward for boost bands. It is read from the processor's strip
 * only while this strip is active, and each change updates the button toggles and knob dimming.
 * resized lays the knobs out in one row of equal columns and puts the buttons in a row below.
 */
#include "ui/ChannelStripControlsComponent.h"

#include "core/PluginProcessor.h"
#include "ui/ComicDrawing.h"

#include <algorithm>

namespace
{
    // Inset on all four sides of the panel, in pixels.
    constexpr int margin = 10;
    // Extra widths reserved right after the compressor and de-esser knobs for their meters;
    // resized takes them out of the space shared by the knob columns.
    constexpr int compressorMeterWidth = 42;
    constexpr int deEsserMeterWidth = 28;

    // The character knob follows the key alone: caption, component ID and parameter suffix.
    struct CharacterKnob
    {
        const char* key;
        const char* caption;
        const char* componentId;
        const char* suffix;
    };

    // Looked up by exact key; several keys share the Air entry, and a key not listed gets no
    // character knob.
    constexpr CharacterKnob characterKnobs[] {
        { "kick", "Sub", "sub", "subAmount" },
        { "snare", "Snap", "snap", "snapAmount" },
        { "bass", "Tube", "tube", "tubeAmount" },
        { "vocal", "Air", "air", "airAmount" },
        { "drumBus", "Air", "air", "airAmount" },
        { "backingVocalBus", "Air", "air", "airAmount" },
    };

    // Exact, case-sensitive comparison against each listed key.
    bool isOneOf (const juce::String& key, std::initializer_list<const char*> keys)
    {
        return std::any_of (keys.begin(), keys.end(), [&key] (const char* k) { return key == k; });
    }

    // Face colours come as 0xAARRGGBB values; buttonOnColourId is the face shown while the toggle
    // state is on.
    void setButtonColours (juce::TextButton& button, juce::uint32 face, juce::uint32 faceOn,
                           juce::Colour textOff, juce::Colour textOn)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (faceOn));
        button.setColour (juce::TextButton::textColourOffId, textOff);
        button.setColour (juce::TextButton::textColourOnId, textOn);
    }

    // Hands out consecutive column widths from a row, never past its right edge.
    struct ColumnCursor
    {
        // x is the left edge of the next free column and is advanced by each take; right stays
        // fixed.
        int x;
        int right;

        int take (int width)
        {
            // Clamps to what is left: at x = 600 and right = 640, take (117) returns 40; once x
            // reaches right it returns 0, never a negative width.
            const auto taken = std::max (0, std::min (width, right - x));
            x += taken;
            return taken;
        }
    };
}

// Children are created in a fixed order, which is also the left-to-right knob order in resized:
// compressor, de-esser, cut, boost bands, character, layer, pocket, delay, room. Parameter IDs are
// the key, an underscore and a suffix, e.g. snare_threshold.
ChannelStripControlsComponent::ChannelStripControlsComponent (QuillonPluginAudioProcessor& p,
                                                              const ChannelDescriptor& d, int index)
    : processor (p), descriptor (d), stripIndex (index)
{
    const auto& key = descriptor.key;
    const auto id = [&key] (const char* suffix) { return key + "_" + suffix; };

    if (descriptor.hasCompressor)
    {
        compressorKnob = addKnob ("Comp", "comp", id ("threshold"));
        compressorKnob->slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);

        compressorMeter = std::make_unique<GainReductionMeter>();
        // The processor reports one reduction value with no strip index, so the meter shows it
        // only while this strip is the active one and reads 0 otherwise.
        compressorMeter->valueSource = [this] { return isOwnStripActive() ? processor.getStripCompressorReduction() : 0.0f; };
        addAndMakeVisible (*compressorMeter);
    }

    if (descriptor.hasDeEsser)
    {
        deEsserKnob = addKnob ("DeEsser", "deesser", id ("deesserAmount"));

        deEsserMeter = std::make_unique<GainReductionMeter>();
        deEsserMeter->valueSource = [this] { return isOwnStripActive() ? processor.getStripDeEsserReduction() : 0.0f; };
        addAndMakeVisible (*deEsserMeter);
    }

    if (! descriptor.cutBands.empty())
        cutKnob = addKnob ("Cut", "cut", id ("cutGain"));

    // Boost parameter IDs use the band's id, e.g. key bass with band id low attaches to
    // bass_lowGain.
    for (const auto& band : descriptor.boostBands)
        boostKnobs.push_back (addKnob (band.label, "character", key + "_" + band.id + "Gain"));

    for (const auto& character : characterKnobs)
        if (key == character.key)
            addKnob (character.caption, character.componentId, id (character.suffix));

    if (key == "snare")
        addKnob ("Layer", "level", id ("layerLevel"));

    if (key == "bass")
        addKnob ("Pocket", "level", "bass_pocket");

    // Delay and ping-pong share the delayLevel parameter; only the caption differs, and Delay wins
    // when both flags are set.
    if (descriptor.hasDelay || descriptor.hasPingPong)
        addKnob (descriptor.hasDelay ? "Delay" : "Ping-Pong", "delay", id ("delayLevel"));

    if (descriptor.hasRoom)
        addKnob ("Room", "room", id ("roomLevel"));

    const auto white = juce::Colours::white;
    // Snare, bass and overhead get Phase, the two vocal keys get Stability, and other keys get no
    // switch; the ButtonAttachment ties the toggle state to key_phaseInvert or key_stabilityOn.
    if (isOneOf (key, { "snare", "bass", "overhead" }))
    {
        switchButton = std::make_unique<juce::TextButton> ("Phase");
        setButtonColours (*switchButton, 0xFF1D4ED8, 0xFFDC2626, white, white);
        switchButton->setClickingTogglesState (true);
        switchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, id ("phaseInvert"), *switchButton);
    }
    else if (isOneOf (key, { "vocal", "backingVocalBus" }))
    {
        switchButton = std::make_unique<juce::TextButton> ("Stability");
        setButtonColours (*switchButton, 0xFF0A0A0A, 0xFFCC2200, white, white);
        switchButton->setClickingTogglesState (true);
        switchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, id ("stabilityOn"), *switchButton);
    }
    if (switchButton != nullptr)
        addAndMakeVisible (*switchButton);

    // Listen buttons mirror the cut and boost knobs, with -1 standing for the cut band, which is
    // the value setListenBand receives.
    if (! descriptor.cutBands.empty())
        cutListenButton = makeListenButton (-1);

    for (int band = 0; band < (int) descriptor.boostBands.size(); ++band)
        boostListenButtons.push_back (makeListenButton (band));
}

ChannelStripControlsComponent::~ChannelStripControlsComponent() = default;

// Each Knob owns its caption, slider and attachment. The vector holds unique_ptrs, so the returned
// pointer stays valid as more knobs are added, which lets compressorKnob and deEsserKnob keep it
// for resized. Component IDs are not unique, e.g. level.
ChannelStripControlsComponent::Knob* ChannelStripControlsComponent::addKnob (const juce::String& caption,
                                                                            const juce::String& componentId,
                                                                            const juce::String& parameterId)
{
    auto knob = std::make_unique<Knob>();
    knob->parameterId = parameterId;

    knob->caption = std::make_unique<juce::Label>();
    knob->caption->setText (caption, juce::dontSendNotification);
    knob->caption->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*knob->caption);

    knob->slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob->slider->setTextBoxIsEditable (true);
    knob->slider->setComponentID (componentId);
    addAndMakeVisible (*knob->slider);

    // The attachment is made once the slider is configured and sets the slider from the
    // parameter's current value.
    knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, parameterId, *knob->slider);

    knobs.push_back (std::move (knob));
    return knobs.back().get();
}

std::unique_ptr<juce::TextButton> ChannelStripControlsComponent::makeListenButton (int band)
{
    auto button = std::make_unique<juce::TextButton> ("L");
    setButtonColours (*button, 0xFFFFC925, 0xFF1A6EBF, juce::Colours::black, juce::Colours::white);
    // A click calls setListenBand with the button's fixed band and does not read the button's
    // toggle state.
    button->onClick = [this, band] { setListenBand (band); };
    addAndMakeVisible (*button);
    return button;
}

juce::Slider* ChannelStripControlsComponent::getBoostKnob (int band) const
{
    // Out-of-range bands, including -1, return nullptr.
    return band >= 0 && band < (int) boostKnobs.size() ? boostKnobs[(size_t) band]->slider.get() : nullptr;
}

juce::TextButton* ChannelStripControlsComponent::getBoostListenButton (int band) const
{
    return band >= 0 && band < (int) boostListenButtons.size() ? boostListenButtons[(size_t) band].get() : nullptr;
}

bool ChannelStripControlsComponent::isOwnStripActive() const
{
    // The range check also keeps readListenBandFromStrip from indexing channelStrips out of range,
    // e.g. with a negative index.
    return processor.activeTrackKind == ActiveTrackKind::channelStrip && processor.activeStripIndex == stripIndex
        && stripIndex >= 0 && stripIndex < (int) processor.channelStrips.size();
}

void ChannelStripControlsComponent::readListenBandFromStrip()
{
    // -2 means no band is being listened to; it is also what a panel shows while its strip is not
    // active.
    listenBand = isOwnStripActive() ? processor.channelStrips[(size_t) stripIndex]->listenBand.load() : -2;
}

void ChannelStripControlsComponent::setListenBand (int band)
{
    // Another strip is playing: its listening is not this panel's to change.
    if (! isOwnStripActive())
        return;

    // Toggle against what the strip really does, not a view a restore may have made stale.
    readListenBandFromStrip();
    // Picking the band already heard turns listening off: with band 1 heard, clicking band 1 sends
    // -2, while clicking band 0 sends 0.
    if (band == listenBand)
        band = -2;

    listenBand = band;
    // The processor is told first, then the buttons and dimming are redrawn from listenBand.
    processor.setStripListenBand (band);
    updateListenButtons();
    applyListenDimming();
}

void ChannelStripControlsComponent::updateCompRiderButton()
{
    // Rereads the strip's band and refreshes buttons and dimming only when it differs from what is
    // shown, so repeated calls with no change do no redraw work.
    const auto shown = listenBand;
    readListenBandFromStrip();
    if (listenBand != shown)
    {
        updateListenButtons();
        applyListenDimming();
    }
}

void ChannelStripControlsComponent::updateListenButtons()
{
    // dontSendNotification keeps these updates from firing onClick, which would call setListenBand
    // again.
    if (cutListenButton != nullptr)
        cutListenButton->setToggleState (listenBand == -1, juce::dontSendNotification);

    for (int band = 0; band < (int) boostListenButtons.size(); ++band)
        boostListenButtons[(size_t) band]->setToggleState (listenBand == band, juce::dontSendNotification);
}

void ChannelStripControlsComponent::applyListenDimming()
{
    // With nothing heard every band knob is opaque; otherwise only the heard band's knob is, and
    // the others drop to dimmedAlpha. Knobs other than cut and boost keep their alpha.
    const auto alphaFor = [this] (bool heard) { return listenBand == -2 || heard ? 1.0f : dimmedAlpha; };

    if (cutKnob != nullptr)
        cutKnob->slider->setAlpha (alphaFor (listenBand == -1));

    for (int band = 0; band < (int) boostKnobs.size(); ++band)
        boostKnobs[(size_t) band]->slider->setAlpha (alphaFor (listenBand == band));
}

void ChannelStripControlsComponent::paint (juce::Graphics& g)
{
    // The four bus keys use variant 1 of the sunburst and channels use 0.
    const auto blue = isOneOf (descriptor.key, { "drumBus", "instrumentBus", "melodyBus", "backingVocalBus" });
    drawControlsSunburst (g, getLocalBounds(), blue ? 1 : 0);
}

void ChannelStripControlsComponent::resized()
{
    // Worked for a 650 x 260 panel with a compressor, no de-esser and five knobs: aw = 630, ah =
    // 240, and below c = (630 - 42) / 5 = 117.
    const auto aw = std::max (0, getWidth() - 2 * margin);
    const auto ah = std::max (0, getHeight() - 2 * margin);
    const auto columns = (int) knobs.size();
    // With no knobs nothing is laid out, buttons included.
    if (columns == 0)
        return;

    const auto compMeterWidth = descriptor.hasCompressor ? compressorMeterWidth : 0;
    const auto deMeterWidth = descriptor.hasDeEsser ? deEsserMeterWidth : 0;
    // Integer division can leave a few pixels unused at the right edge.
    const auto c = (aw - compMeterWidth - deMeterWidth) / columns;

    // k is the knob block height, capped at 110 and leaving 36 pixels below. In the example k =
    // min (110, 204) = 110 and t = (240 - 110 - 30) / 2 = 50, so rowY = 60 and l = 20, and sliders
    // get 90 pixels.
    auto k = std::min (110, ah - 36);
    const auto t = std::clamp ((ah - k - 30) / 2, 0, ah);
    // Keeps the knob block inside the area once t is added, for panels too short for the allowance
    // below it.
    k = std::min (k, ah - t);
    const auto rowY = margin + t;
    const auto l = std::min (20, k);

    ColumnCursor knobRow { margin, margin + aw };
    for (const auto& knob : knobs)
    {
        const auto x = knobRow.x;
        const auto w = knobRow.take (c);
        knob->caption->setBounds (x, rowY, w, l);
        knob->slider->setBounds (x, rowY + l, w, k - l);

        // A meter takes its own fixed width right after its knob, moving later knobs right, and is
        // inset by 4 (compressor) or 3 (de-esser) pixels on each side.
        if (knob.get() == compressorKnob && compressorMeter != nullptr)
        {
            const auto mx = knobRow.x;
            const auto mw = knobRow.take (compressorMeterWidth);
            compressorMeter->setBounds (mx + 4, rowY + 4, std::max (0, mw - 8), std::max (0, k - 8));
        }
        else if (knob.get() == deEsserKnob && deEsserMeter != nullptr)
        {
            const auto mx = knobRow.x;
            const auto mw = knobRow.take (deEsserMeterWidth);
            deEsserMeter->setBounds (mx + 3, rowY + 3, std::max (0, mw - 6), std::max (0, k - 6));
        }
    }

    // r is the height left under the knobs; in the example r = 80, gap = 6, buttonY = 176 and b =
    // 24.
    const auto r = ah - t - k;
    const auto gap = std::min (6, r);
    const auto buttonY = margin + t + k + gap;
    const auto b = std::min (24, r - gap);

    ColumnCursor buttonRow { margin, margin + aw };
    // The switch sits in the first column. Then the compressor and de-esser widths are skipped, so
    // later buttons move right by what those knobs and meters took in the knob row.
    if (switchButton != nullptr)
    {
        const auto w = buttonRow.take (c);
        // Stability is drawn one pixel lower and two pixels shorter than other switches.
        const auto stability = switchButton->getButtonText() == "Stability";
        switchButton->setBounds (margin + 2, buttonY + (stability ? 1 : 0), std::max (0, w - 4),
                                 std::max (0, stability ? b - 2 : b));
        buttonRow.take (compMeterWidth);
    }
    else if (descriptor.hasCompressor)
    {
        buttonRow.take (c + compressorMeterWidth);
    }

    if (descriptor.hasDeEsser)
        buttonRow.take (c + deEsserMeterWidth);

    // Each listen button takes the next c-wide column, inset by 2 pixels on each side.
    const auto placeListen = [&] (juce::TextButton& button)
    {
        const auto x = buttonRow.x;
        const auto w = buttonRow.take (c);
        button.setBounds (x + 2, buttonY, std::max (0, w - 4), std::max (0, b));
    };

    if (cutListenButton != nullptr)
        placeListen (*cutListenButton);
    for (auto& button : boostListenButtons)
        placeListen (*button);
}
