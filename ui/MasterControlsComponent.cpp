/*
 * Builds and runs the master page's panel. The constructor creates four band rows and the output
 * gain knob, and binds each knob to a master parameter by ID. It also restores the bus's solo
 * band, reads the equaliser points and starts the timer. Each tick writes the loudness text,
 * copies any new spectrum and, unless a point is held, re-reads the points from the bus. paint
 * draws the display through DisplayMap, which converts between pixels and frequency, point gain
 * and spectrum dB. The mouse handlers edit local copies of the points and hand a point to the bus
 * only on release.
 */
#include "ui/MasterControlsComponent.h"

#include "core/PluginProcessor.h"
#include "ui/ComicDrawing.h"

#include <cmath>

namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// Per-index fallback frequencies, used when the bus holds a non-finite frequency for that point.
constexpr std::array<float, 3> defaultEqFrequencies { 200.0f, 2000.0f, 8000.0f };
constexpr int spectrumBins = SpectrumAnalyser::numBins;

// The display's axes: 20 Hz to 20 kHz on a log scale, -90 dB (bottom) to -10 dB (top) for
// the spectrum, and -3..+3 dB for the equaliser points.
struct DisplayMap
{
    explicit DisplayMap (juce::Rectangle<int> area)
        : x ((float) area.getX()), y ((float) area.getY()), w ((float) area.getWidth()), h ((float) area.getHeight()),
          width (area.getWidth())
    {
    }

    static constexpr float lowest = 20.0f;
    static constexpr float highest = 20000.0f;
    // Computed per instance from the limits; the span is three decades, so each decade takes a
    // third of the width.
    const float lmin = std::log10 (lowest);
    const float lmax = std::log10 (highest);

    float frequencyToX (float f) const noexcept
    {
        const float held = std::isnan (f) ? lowest : juce::jlimit (lowest, highest, f);
        // For a 300-pixel display, 200 Hz maps to x + 100 and 2 kHz to x + 200; NaN and
        // out-of-range frequencies are first held to an edge.
        return x + w * (std::log10 (held) - lmin) / (lmax - lmin);
    }

    float xToFrequency (float px) const noexcept
    {
        // Inverse of frequencyToX, with pixels outside the display held to its edges; a zero-width
        // display gives 20 Hz.
        const float c = w > 0.0f ? juce::jlimit (0.0f, 1.0f, (px - x) / w) : 0.0f;
        return std::pow (10.0f, lmin + (lmax - lmin) * c);
    }

    // 0 dB sits at mid-height, +3 dB at the top and -3 dB at the bottom; larger gains map outside
    // the display, and centre() clamps them back.
    float gainToY (float g) const noexcept { return y + h * (0.5f - g / 6.0f); }

    float yToGain (float py) const noexcept
    {
        // Inverse of gainToY, clamped to plus or minus maxPointGainDb; a zero-height display gives
        // 0 dB. A pointer a quarter of the way down gives (0.5 - 0.25) x 6 = +1.5 dB.
        const float c = h > 0.0f ? juce::jlimit (0.0f, 1.0f, (py - y) / h) : 0.5f;
        const auto limit = MasterControlsComponent::maxPointGainDb;
        return juce::jlimit (-limit, limit, (0.5f - c) * 6.0f);
    }

    float yOfDb (float d) const noexcept
    {
        if (std::isnan (d))
            return y + h;
        // Linear between -10 dB at the top and -90 dB at the bottom, clamped to the display; -50
        // dB is at mid-height and NaN falls to the bottom.
        return juce::jlimit (y, y + h, y + h * (1.0f - (d + 90.0f) / 80.0f));
    }

    // Column i of the display stands for this frequency; needs at least two columns.
    float columnFrequency (int i) const noexcept
    {
        // Column 0 is 20 Hz and column width - 1 is 20 kHz, with the same log spacing as
        // frequencyToX.
        return std::pow (10.0f, lmin + (lmax - lmin) * (float) i / (float) (width - 1));
    }

    // A point's mapped centre held inside the display, so a point stored outside the panel's
    // range is still drawn on it and can be grabbed.
    juce::Point<float> centre (const MasterEqPoint& p) const noexcept
    {
        // A NaN gain is drawn at the 0 dB height.
        const float py = std::isnan (p.gainDb) ? y + h * 0.5f : juce::jlimit (y, y + h, gainToY (p.gainDb));
        return { frequencyToX (p.frequencyHz), py };
    }

    float x, y, w, h;
    int width;
};

float finiteOr (float value, float fallback) noexcept
{
    // Keeps NaN and infinite bus values out of the panel's points.
    return std::isfinite (value) ? value : fallback;
}

void setUpKnob (juce::Slider& knob, const juce::String& id)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
    // The same IDs repeat in every row, so an ID names the knob's kind, not its band.
    knob.setComponentID (id);
}

void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
}

juce::PathStrokeType thinStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

MasterControlsComponent::MasterControlsComponent (QuillonPluginAudioProcessor& p)
    : processor (p)
{
    auto& state = processor.parameters;
    for (int k = 0; k < 4; ++k)
    {
        auto& row = rows[(size_t) k];
        // Parameter IDs run master_band1 to master_band4, each with a per-knob suffix.
        const auto prefix = "master_band" + juce::String (k + 1);

        setUpLabel (row.caption, "Band " + juce::String (k + 1));
        setUpKnob (row.compKnob, "comp");
        setUpLabel (row.compLabel, "Comp");
        row.compAttachment = std::make_unique<SliderAttachment> (state, prefix + "_threshold", row.compKnob);
        row.meter.setHorizontal (true);
        // Each meter polls the processor for its own band; k is captured by value, so each lambda
        // keeps its row's band.
        row.meter.valueSource = [this, k] { return processor.getMasterBandReduction (k); };
        setUpKnob (row.levelKnob, "level");
        setUpLabel (row.levelLabel, "Level");
        row.levelAttachment = std::make_unique<SliderAttachment> (state, prefix + "_level", row.levelKnob);
        setUpKnob (row.satKnob, "sat");
        setUpLabel (row.satLabel, "Sat");
        row.satAttachment = std::make_unique<SliderAttachment> (state, prefix + "_sat", row.satKnob);

        row.solo.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFFFC925));
        row.solo.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFFF0000));
        row.solo.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        row.solo.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // All four buttons go through setSoloBand, which sets every button's toggle state, so at
        // most one shows as on.
        row.solo.onClick = [this, k] { setSoloBand (k); };

        for (juce::Component* c : { (juce::Component*) &row.caption, (juce::Component*) &row.compKnob,
                                    (juce::Component*) &row.compLabel, (juce::Component*) &row.meter,
                                    (juce::Component*) &row.levelKnob, (juce::Component*) &row.levelLabel,
                                    (juce::Component*) &row.satKnob, (juce::Component*) &row.satLabel,
                                    (juce::Component*) &row.solo })
            addAndMakeVisible (c);
    }

    setUpKnob (gainKnob, "gain");
    // Only the gain knob uses the mascot look.
    gainKnob.setLookAndFeel (&knobLookAndFeel);
    gainAttachment = std::make_unique<SliderAttachment> (state, "master_outputGain", gainKnob);
    setUpLabel (gainCaption, "Gain");
    setUpLabel (loudnessCaption, "S-LUFS");
    setUpLabel (loudnessValue, "-");
    loudnessValue.setColour (juce::Label::textColourId, juce::Colours::black);
    setUpLabel (loudnessUnit, "LUFS");
    for (juce::Component* c : { (juce::Component*) &gainCaption, (juce::Component*) &gainKnob,
                                (juce::Component*) &loudnessCaption, (juce::Component*) &loudnessValue,
                                (juce::Component*) &loudnessUnit })
        addAndMakeVisible (c);

    // A solo set through an earlier panel is still in force on the bus: show it.
    soloBand = processor.getMasterSoloBand();
    // Set without notification, so restoring the display runs no click handler and sends nothing
    // back to the bus.
    for (int i = 0; i < 4; ++i)
        rows[(size_t) i].solo.setToggleState (i == soloBand, juce::dontSendNotification);

    // Sized before the timer starts, so every hand-over has spectrumBins floats to land in.
    incomingSpectrum.assign ((size_t) spectrumBins, 0.0f);
    startTimer (timerIntervalMs);
    readEqPointsFromBus();
}

MasterControlsComponent::~MasterControlsComponent()
{
    stopTimer();
    // knobLookAndFeel is declared after gainKnob and is destroyed first, so the knob must stop
    // pointing at it here.
    gainKnob.setLookAndFeel (nullptr);
}

juce::Slider& MasterControlsComponent::getBandKnob (int band, int which)
{
    auto& row = rows[(size_t) band];
    // Any which other than 0 or 1 gives the saturation knob.
    return which == 0 ? row.compKnob : which == 1 ? row.levelKnob : row.satKnob;
}

//==============================================================================
void MasterControlsComponent::setSoloBand (int band)
{
    // With band 2 soloed, pressing 2 sets -1 and releases the solo, while pressing 1 moves the
    // solo to band 1.
    if (band == soloBand)
        band = -1;

    soloBand = band;
    // The bus is told first; the toggles are then set without notification, so no click handler
    // runs again.
    processor.setMasterSoloBand (band);
    for (int i = 0; i < 4; ++i)
        rows[(size_t) i].solo.setToggleState (i == band, juce::dontSendNotification);
}

juce::String MasterControlsComponent::loudnessText (float lufs)
{
    // Non-finite values and anything at or below -69 LUFS read -inf; others show one decimal, so
    // -14 reads -14.0.
    if (! std::isfinite (lufs) || lufs <= -69.0f)
        return "-inf";
    return juce::String (lufs, 1);
}

void MasterControlsComponent::timerCallback()
{
    loudnessValue.setText (loudnessText (processor.getMasterShortTermLoudness()), juce::dontSendNotification);

    // An empty copy means "no spectrum yet", so only a spectrum actually handed over lands in it.
    if (processor.masterBus->analyser.takeSpectrum (incomingSpectrum.data()))
        spectrumCopy.assign (incomingSpectrum.begin(), incomingSpectrum.end());

    // A host restore may have replaced the points; between gestures the panel follows the bus.
    if (dragIndex < 0)
        readEqPointsFromBus();

    // Only the display and the readout are repainted, not the whole panel.
    repaint (displayArea);
    loudnessValue.repaint();
}

void MasterControlsComponent::readEqPointsFromBus()
{
    const auto& bus = *processor.masterBus;
    // Index i pairs the bus's i-th entries with the i-th default frequency.
    for (size_t i = 0; i < eqPoints.size(); ++i)
    {
        auto& point = eqPoints[i];
        point.frequencyHz = finiteOr (bus.eqFrequencyHz[i], defaultEqFrequencies[i]);
        point.enabled = bus.eqEnabled[i];
        // A bypassed point shows the gain it returns to; the bus hears 0 dB for it.
        point.savedGainDb = finiteOr (point.enabled ? bus.eqGainDb[i] : bus.eqSavedGainDb[i], 0.0f);
        // gainDb follows savedGainDb, so a bypassed point is drawn at its saved height.
        point.gainDb = point.savedGainDb;
    }
}

void MasterControlsComponent::handOverPoint (int index)
{
    const auto& point = eqPoints[(size_t) index];
    // A bypassed point sends its saved gain with enabled false, so the bus keeps the value to
    // restore along with the bypass flag.
    processor.masterBus->setEqPoint (index, point.frequencyHz, point.enabled ? point.gainDb : point.savedGainDb,
                                     point.enabled);
}

//==============================================================================
void MasterControlsComponent::paint (juce::Graphics& g)
{
    // The sunburst is the background; the display is skipped while resized has given it no area.
    drawControlsSunburst (g, getLocalBounds(), 2);
    if (displayArea.getWidth() > 0 && displayArea.getHeight() > 0)
        drawAnalyzer (g, displayArea);
}

void MasterControlsComponent::resized()
{
    // Inner area after an 8-pixel margin on each side, never negative.
    const int aw = juce::jmax (0, getWidth() - 16);
    const int ah = juce::jmax (0, getHeight() - 16);

    // Bottom strip: gain, loudness, spectrum display.
    const int s = juce::jmin (90, ah);
    // The strip, up to 90 tall, sits at the bottom, and hr is the height left above it less a gap
    // of up to 8. For 800 x 400: aw 784, ah 384, s 90, ys 302, hr 286.
    const int ys = 8 + ah - s;
    const int hr = ah - s - juce::jmin (8, ah - s);
    const int top = juce::jmin (18, s);

    int left = aw;
    // take hands out width from left to right until none is left, so on a narrow panel the later
    // pieces shrink first.
    const auto take = [&left] (int wanted) { const int got = juce::jmin (wanted, left); left -= got; return got; };

    const int gw = take (90);
    gainCaption.setBounds (8, ys, gw, top);
    gainKnob.setBounds (8, ys + top, gw, s - top);
    const int gap1 = take (12);
    const int lw = take (120);
    const int xl = 8 + gw + gap1;
    const int v = juce::jmin (46, s - top);
    loudnessCaption.setBounds (xl, ys, lw, top);
    loudnessValue.setBounds (xl, ys + top, lw, v);
    loudnessUnit.setBounds (xl, ys + top + v, lw, juce::jmin (16, s - top - v));
    const int gap2 = take (8);
    // The display gets whatever width take left over; in the 800 x 400 example it is {238, 306,
    // 554, 82}.
    displayArea = { xl + lw + gap2, ys + 4, juce::jmax (0, left), juce::jmax (0, s - 8) };

    // Band columns above the strip.
    const int p0 = aw / 4;
    // Four equal columns of aw / 4 each; the remainder of the division stays unused.
    int columnsLeft = aw;
    int columnX = 8;
    for (auto& row : rows)
    {
        const int p = juce::jmin (p0, columnsLeft);
        columnsLeft -= p;

        int y = 8;
        int rowsLeft = hr;
        // cut moves y down by up to wanted, never past hr. The wanted heights total 376, so with
        // hr 286 the items near the bottom get less or nothing, in the order called.
        const auto cut = [&] (int wanted) { const int got = juce::jmin (wanted, rowsLeft); const int at = y; y += got; rowsLeft -= got; return std::pair<int, int> { at, got }; };
        const auto place = [&] (juce::Component& c, int wanted) { const auto [at, got] = cut (wanted); c.setBounds (columnX + 4, at, juce::jmax (0, p - 8), got); };

        place (row.caption, 18);
        cut (4);
        place (row.compLabel, 18);
        place (row.compKnob, 72);
        cut (2);
        const auto [meterY, meterH] = cut (42);
        // The meter is inset 6 on each side rather than 4.
        row.meter.setBounds (columnX + 6, meterY, juce::jmax (0, p - 12), meterH);
        cut (4);
        place (row.levelLabel, 18);
        place (row.levelKnob, 72);
        cut (4);
        place (row.satLabel, 18);
        place (row.satKnob, 72);
        cut (6);
        place (row.solo, 26);

        columnX += p;
    }
}

//==============================================================================
float MasterControlsComponent::frequencyToX (float f) const noexcept { return DisplayMap (displayArea).frequencyToX (f); }
// Each mapping builds a DisplayMap from the current displayArea, so it follows the latest resized.
float MasterControlsComponent::xToFrequency (float px) const noexcept { return DisplayMap (displayArea).xToFrequency (px); }
float MasterControlsComponent::gainToY (float g) const noexcept { return DisplayMap (displayArea).gainToY (g); }
float MasterControlsComponent::yToGain (float py) const noexcept { return DisplayMap (displayArea).yToGain (py); }

juce::Point<float> MasterControlsComponent::pointCentre (int index) const noexcept
{
    return DisplayMap (displayArea).centre (eqPoints[(size_t) index]);
}

void MasterControlsComponent::mouseDown (const juce::MouseEvent& e)
{
    // A new gesture starts from the bus's current values, not from points up to one tick old.
    dragIndex = -1;
    dragging = false;
    readEqPointsFromBus();

    const auto pos = e.getPosition();
    if (! displayArea.contains (pos))
        return;

    // The first point within pickRadius in index order wins, so where points overlap the lower
    // index is taken; a press away from every point leaves dragIndex at -1.
    for (int j = 0; j < (int) eqPoints.size(); ++j)
    {
        if (pointCentre (j).getDistanceFrom (pos.toFloat()) < pickRadius)
        {
            dragIndex = j;
            return;
        }
    }
}

void MasterControlsComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A bypassed point cannot be moved, and dragging stays false, so its release still counts as a
    // click and toggles it in mouseUp.
    if (dragIndex < 0 || ! eqPoints[(size_t) dragIndex].enabled)
        return;

    auto& point = eqPoints[(size_t) dragIndex];
    const auto pos = e.getPosition().toFloat();
    dragging = true;
    // The drag edits only the panel's copy; the bus gets the new values on release, and the timer
    // leaves them alone while dragIndex is set.
    point.frequencyHz = xToFrequency (pos.x);
    point.gainDb = yToGain (pos.y);
    // The saved gain follows the drag, so a later bypass and re-enable returns the point to where
    // it was left.
    point.savedGainDb = point.gainDb;
    repaint (displayArea);
}

void MasterControlsComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex >= 0)
    {
        auto& point = eqPoints[(size_t) dragIndex];
        if (! dragging)
        {
            // A press and release with no drag toggles bypass; enabling restores the saved gain,
            // while bypassing leaves gainDb as shown.
            point.enabled = ! point.enabled;
            if (point.enabled)
                point.gainDb = point.savedGainDb;
        }
        // Whether dragged or toggled, the point is sent to the bus once, here.
        handOverPoint (dragIndex);
        repaint (displayArea);
    }

    // Reset after every release, so the timer goes back to following the bus.
    dragIndex = -1;
    dragging = false;
}

//==============================================================================
void MasterControlsComponent::drawAnalyzer (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // Nothing before the first spectrum, and nothing too narrow to map a column to a frequency.
    if (spectrumCopy.size() < (size_t) spectrumBins || area.getWidth() < 2 || area.getHeight() <= 0)
        return;

    const DisplayMap map (area);
    // When fs is not positive the spectrum below is skipped, while the band, slope lines and grid
    // still draw.
    const double fs = processor.masterBus->getSampleRate();
    const int w = area.getWidth();
    const float bottom = map.y + map.h;

    g.setColour (juce::Colour (0xFF0A1020));
    g.fillRoundedRectangle (area.toFloat(), 6.0f);

    // Reference band: 14 dB wide, falling 3 dB per octave.
    {
        juce::Path band;
        // The upper edge runs left to right at -38 dB at 1 kHz, then the lower edge returns right
        // to left at -52 dB, closing one shape; at 2 kHz the edges are -41 and -55 dB.
        for (int i = 0; i < w; ++i)
        {
            const float upper = map.yOfDb (-38.0f - 3.0f * std::log2 (map.columnFrequency (i) / 1000.0f));
            if (i == 0)
                band.startNewSubPath (map.x, upper);
            else
                band.lineTo (map.x + (float) i, upper);
        }
        for (int i = w - 1; i >= 0; --i)
            band.lineTo (map.x + (float) i, map.yOfDb (-52.0f - 3.0f * std::log2 (map.columnFrequency (i) / 1000.0f)));
        band.closeSubPath();
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillPath (band);
    }

    // Spectrum, interpolated between bins; columns beyond the last bin are skipped.
    if (fs > 0.0)
    {
        juce::Path shape;
        bool started = false;
        for (int i = 0; i < w; ++i)
        {
            // u is the fractional bin for the column's frequency, with bins fs / 4096 apart. At 48
            // kHz, 1 kHz gives u of about 85.33, so the level mixes about two thirds of bin 85 and
            // one third of bin 86.
            const auto u = (float) ((double) (map.columnFrequency (i) * 4096.0f) / fs);
            const int j = (int) u;
            if (j < 0 || j + 1 >= spectrumBins)
                continue;

            const float t = u - (float) j;
            const float level = (1.0f - t) * spectrumCopy[(size_t) j] + t * spectrumCopy[(size_t) j + 1];
            const float px = map.x + (float) i;
            if (! started)
            {
                // The shape starts on the floor under the first used column and closes along the
                // floor to the right edge, so it can be filled.
                shape.startNewSubPath (px, bottom);
                started = true;
            }
            shape.lineTo (px, map.yOfDb (level));
        }
        if (started)
        {
            shape.lineTo (map.x + map.w, bottom);
            shape.closeSubPath();
            g.setColour (juce::Colour (0xB2059669));
            g.fillPath (shape);
            g.setColour (juce::Colour (0xFF34D399));
            g.strokePath (shape, thinStroke (1.5f));
        }
    }

    drawSlopeLine (g, area, -46.0f, juce::Colour (0xBFFFFFFF), 1.8f);
    drawSlopeLine (g, area, -60.0f, juce::Colour (0x73FFFFFF), 1.2f);

    // Frequency grid with labels.
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    const std::pair<float, const char*> grid[] = { { 20.0f, "20" }, { 100.0f, "100" }, { 1000.0f, "1k" },
                                                   { 10000.0f, "10k" }, { 20000.0f, "20k" } };
    for (const auto& [f, text] : grid)
    {
        // Same log mapping as frequencyToX, truncated to a whole pixel.
        const int gx = area.getX() + (int) (map.w * (std::log10 (f) - map.lmin) / (map.lmax - map.lmin));
        g.setColour (juce::Colour (0x26FFFFFF));
        g.drawLine ((float) gx, map.y, (float) gx, bottom, 0.8f);

        // The 24-pixel label is centred on its line but held inside the display, so the 20 Hz
        // label starts at the left edge and the 20 kHz label ends at the right edge.
        const int lx = gx - 12 < area.getX() ? area.getX() : juce::jmin (area.getRight() - 24, gx - 12);
        g.setColour (juce::Colour (0xB2000000));
        // A dark copy one pixel down and right goes first, then the light text on top, as a
        // shadow.
        g.drawText (text, lx + 1, area.getBottom() - 14, 24, 13, juce::Justification::centred, true);
        g.setColour (juce::Colour (0xD9FFFFFF));
        g.drawText (text, lx, area.getBottom() - 15, 24, 13, juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (0x33FFFFFF));
    g.drawRoundedRectangle (area.toFloat(), 6.0f, 1.0f);

    drawPoints (g, area);
}

void MasterControlsComponent::drawSlopeLine (juce::Graphics& g, juce::Rectangle<int> area, float level,
                                             juce::Colour colour, float lineWidth) const
{
    const DisplayMap map (area);
    juce::Path line;
    for (int i = 0; i < area.getWidth(); ++i)
    {
        // Falls 3 dB per octave through level at 1 kHz: with level -46, 2 kHz is at -49 and 500 Hz
        // at -43.
        const juce::Point<float> at { map.x + (float) i, map.yOfDb (level - 3.0f * std::log2 (map.columnFrequency (i) / 1000.0f)) };
        if (i == 0)
            line.startNewSubPath (at);
        else
            line.lineTo (at);
    }
    g.setColour (colour);
    g.strokePath (line, thinStroke (lineWidth));
}

void MasterControlsComponent::drawPoints (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const DisplayMap map (area);
    const int top = area.getY();
    const int bottom = area.getBottom();
    g.setFont (juce::Font (9.5f, juce::Font::bold));

    for (int j = 0; j < (int) eqPoints.size(); ++j)
    {
        const auto& point = eqPoints[(size_t) j];
        const auto c = map.centre (point);
        // Points within 0.1 dB of zero count as flat and get no label.
        const bool flat = std::abs (point.gainDb) <= 0.1f;

        g.setColour (juce::Colour (0x66000000));
        // A dark disc one pixel lower, under the face, as a shadow.
        g.fillEllipse (c.x - 8.0f, c.y - 7.0f, 16.0f, 16.0f);

        // Grey when bypassed, whatever the gain; otherwise translucent white when flat and amber
        // when not.
        const auto disc = ! point.enabled ? 0xFF666666 : (flat ? 0xA6FFFFFF : 0xFFF59E0B);
        g.setColour (juce::Colour ((juce::uint32) disc));
        g.fillEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);
        g.setColour (juce::Colours::black);
        // The point being held gets a thicker outline.
        g.drawEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f, j == dragIndex ? 2.5f : 1.5f);

        if (flat)
            continue;

        // Positive gains get an explicit plus and negatives carry their own minus, giving e.g.
        // +1.5 or -2.0.
        const auto text = (point.gainDb > 0.0f ? "+" : "") + juce::String (point.gainDb, 1);
        int ty = (int) (c.y - 21.0f);
        // The label sits 21 above the centre, held between top + 2 and bottom - 16, so a point
        // near an edge keeps its label inside the display.
        ty = ty < top + 2 ? top + 2 : juce::jmin (ty, bottom - 16);
        const int lx = (int) (c.x - 14.0f);
        g.setColour (juce::Colour (0xB2000000));
        g.drawText (text, lx + 1, ty + 1, 28, 12, juce::Justification::centred, false);
        g.setColour (juce::Colours::white);
        g.drawText (text, lx, ty, 28, 12, juce::Justification::centred, false);
    }
}
