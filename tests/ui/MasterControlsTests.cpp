#include "ui/MasterControlsComponent.h"

#include "core/PluginProcessor.h"

#include "support/ProcessorState.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The master page's panel area at the standard channel-page size (680 x 590).
constexpr int panelWidth = 640;
constexpr int panelHeight = 508;

struct Panel
{
    explicit Panel (QuillonPluginAudioProcessor& processor, int width = panelWidth, int height = panelHeight)
        : panel (processor)
    {
        panel.setSize (width, height);
    }

    MasterControlsComponent panel;
};

// The master role, prepared, processing the signal in 512-sample blocks; an open panel's
// timer ticks every 100 ms of audio, as it would while a host plays. Returns the output.
juce::AudioBuffer<float> runMaster (QuillonPluginAudioProcessor& processor, double rate, double seconds,
                                    const std::function<void (juce::AudioBuffer<float>&)>& fill,
                                    MasterControlsComponent* panel = nullptr)
{
    roles::select (processor, "Master");
    processor.prepareToPlay (rate, 512);
    auto buffer = signals::makeBuffer (2, (int) (rate * seconds));
    fill (buffer);
    juce::MidiBuffer midi;
    const int tick = (int) (rate * 0.1);
    int sinceTick = 0;
    signals::processInBlocks (buffer, 512, [&] (auto& block) {
        processor.processBlock (block, midi);
        sinceTick += block.getNumSamples();
        if (panel != nullptr && sinceTick >= tick)
        {
            panel->timerCallback();
            sinceTick -= tick;
        }
    });
    return buffer;
}

void click (MasterControlsComponent& panel, juce::Point<float> at) { clickOrDrag (panel, at, at); }

struct MasterControls : ::testing::Test
{
    SharedSongScope songScope;
    ConfigFolderScope configScope;
    QuillonPluginAudioProcessor processor;
    MasterBusProcessor& bus = *processor.masterBus;
};
} // namespace

TEST_F (MasterControls, BuildsItsControlsAndLaysThemOutAtThePanelSize)
{
    Panel p (processor, 1, 1);
    auto& panel = p.panel;

    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 100);
    EXPECT_EQ (panel.getLoudnessText(), "-");
    EXPECT_TRUE (panel.getSpectrumCopy().empty());
    EXPECT_EQ (panel.getSoloBand(), -1);
    EXPECT_EQ (panel.getSoloButton (3).getButtonText(), "SOLO");
    EXPECT_EQ (panel.getBandKnob (2, 0).getComponentID(), "comp");
    EXPECT_EQ (panel.getGainKnob().getComponentID(), "gain");
    EXPECT_EQ (panel.getGainKnob().getTextBoxWidth(), 60);
    EXPECT_TRUE (panel.getMeter (0).isHorizontal());

    // Knobs follow the parameters they are bound to.
    auto* threshold = processor.parameters.getParameter ("master_band3_threshold");
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-12.0f));
    EXPECT_NEAR (panel.getBandKnob (2, 0).getValue(), -12.0, 0.01);

    panel.setSize (panelWidth, panelHeight);
    EXPECT_EQ (panel.getDisplayArea(), juce::Rectangle<int> (238, 414, 394, 82));
    const struct { juce::Component& c; juce::Rectangle<int> bounds; } cases[] = {
        { panel.getBandKnob (0, 0), { 12, 48, 148, 72 } },
        { panel.getMeter (0), { 14, 122, 144, 42 } },
        { panel.getBandKnob (1, 1), { 168, 186, 148, 72 } },
        { panel.getBandKnob (2, 2), { 324, 280, 148, 72 } },
        { panel.getSoloButton (3), { 480, 358, 148, 26 } },
        { panel.getGainKnob(), { 8, 428, 90, 72 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c.getBounds(), c.bounds) << c.c.getComponentID();

    // Squeezed to almost nothing, no child gets a negative size.
    panel.setSize (30, 20);
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
    EXPECT_GE (panel.getDisplayArea().getWidth(), 0);
}


TEST_F (MasterControls, SoloCyclesAndARebuiltPanelShowsTheBusSolo)
{
    {
        Panel p (processor);
        auto& panel = p.panel;
        const auto lit = [&panel] {
            juce::String on;
            for (int i = 0; i < 4; ++i)
                on << (panel.getSoloButton (i).getToggleState() ? "1" : "0");
            return on;
        };

        panel.getSoloButton (1).onClick();
        EXPECT_EQ (processor.getMasterSoloBand(), 1);
        EXPECT_EQ (lit(), "0100");
        panel.getSoloButton (1).onClick();
        EXPECT_EQ (processor.getMasterSoloBand(), -1);
        EXPECT_EQ (lit(), "0000");
        panel.getSoloButton (1).onClick();
        panel.getSoloButton (2).onClick();
        EXPECT_EQ (processor.getMasterSoloBand(), 2);
        EXPECT_EQ (lit(), "0010");
        panel.getSoloButton (1).onClick();
    }

    // The solo stays in force on the bus; the next panel lights it, and one click releases it.
    Panel rebuilt (processor);
    EXPECT_EQ (rebuilt.panel.getSoloBand(), 1);
    EXPECT_TRUE (rebuilt.panel.getSoloButton (1).getToggleState());
    EXPECT_FALSE (rebuilt.panel.getSoloButton (0).getToggleState());
    rebuilt.panel.getSoloButton (1).onClick();
    EXPECT_EQ (processor.getMasterSoloBand(), -1);
}

TEST_F (MasterControls, LoudnessReadout)
{
    Panel p (processor);
    const struct { float lufs; const char* text; } cases[] = {
        { -70.0f, "-inf" }, { -69.0f, "-inf" }, { -68.9f, "-68.9" }, { -12.34f, "-12.3" }, { notANumber, "-inf" },
    };
    for (const auto& c : cases)
    {
        bus.shortTermLoudness.store (c.lufs);
        p.panel.timerCallback();
        EXPECT_EQ (p.panel.getLoudnessText(), c.text) << c.lufs;
    }

    // A 1 kHz sine in both channels reads its peak level in dBFS plus the meter's weighting at
    // 1 kHz (+0.45 dB: the +4 dB shelf of slope 1 at 1682 Hz and the 38 Hz high-pass) less
    // 0.691 dB, that is 0.24 dB below its peak level. 20 s let the 3 s average settle; the level
    // is the master's output, after its crossover sum and dips.
    const auto out = runMaster (processor, 44100.0, 20.0, [] (auto& b) { signals::sine (b, 1000.0, 44100.0, 0.1f); });
    p.panel.timerCallback();
    const auto shown = p.panel.getLoudnessText();
    const double outputPeakDb = signals::toDb (signals::peak (out, 0, out.getNumSamples() - 44100));
    EXPECT_EQ (shown, juce::String (bus.shortTermLoudness.load(), 1));
    EXPECT_NEAR (outputPeakDb, -20.3, 0.3);
    EXPECT_NEAR (shown.getDoubleValue(), outputPeakDb - 0.24, 0.06);
}

// The topmost row of the spectrum's fill or outline in a column of the rendered display.
int topOfSpectrum (const juce::Image& image, int column, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto c = image.getPixelAt (column, y);
        if (c.getGreen() > 80 && c.getRed() < 80)
            return y;
    }
    return area.getBottom();
}

TEST_F (MasterControls, SpectrumIsDrawnAfterTheMasterRoleProcessedAudio)
{
    // Loud white noise: the spectrum sits well above the display's lower third everywhere the
    // analyser has bins. At 32 kHz there are none above 15.99 kHz, so the shape closes from there
    // straight down to the bottom right corner.
    const struct { double rate; bool reachesTopRight; } cases[] = { { 44100.0, true }, { 32000.0, false } };
    for (const auto& c : cases)
    {
        QuillonPluginAudioProcessor fresh;
        Panel p (fresh);
        auto& panel = p.panel;

        panel.timerCallback();
        EXPECT_TRUE (panel.getSpectrumCopy().empty()) << "no audio yet";
        EXPECT_TRUE (recordDraws (panelWidth, panelHeight, [&] (auto& g) { panel.drawAnalyzer (g, panel.getDisplayArea()); }).empty());

        runMaster (fresh, c.rate, 1.0, [] (auto& b) { signals::noise (b, 0.5f, 7); }, &panel);
        ASSERT_EQ (panel.getSpectrumCopy().size(), (size_t) SpectrumAnalyser::numBins) << c.rate;

        const auto area = panel.getDisplayArea();
        const auto image = renderImage (panelWidth, panelHeight, [&] (auto& g) { panel.drawAnalyzer (g, area); });
        const int lowerThird = area.getY() + area.getHeight() * 2 / 3;
        EXPECT_LT (topOfSpectrum (image, area.getX() + area.getWidth() / 2, area), lowerThird) << c.rate;
        const int nearRight = topOfSpectrum (image, area.getRight() - 3, area);
        EXPECT_EQ (nearRight < lowerThird, c.reachesTopRight) << c.rate << " Hz: row " << nearRight;
    }
}

TEST_F (MasterControls, DisplayNarrowerThanTwoPixelsDrawsNothing)
{
    Panel p (processor);
    runMaster (processor, 44100.0, 0.5, [] (auto& b) { signals::noise (b, 0.5f, 3); }, &p.panel);
    ASSERT_FALSE (p.panel.getSpectrumCopy().empty());

    // The display takes what the gain and loudness columns (230 pixels) leave.
    for (const int displayWidth : { 0, 1, 2 })
    {
        p.panel.setSize (16 + 230 + displayWidth, panelHeight);
        ASSERT_EQ (p.panel.getDisplayArea().getWidth(), displayWidth);
        const auto draws = recordDraws (panelWidth, panelHeight, [&] (auto& g) { p.panel.paint (g); });
        const auto inDisplay = std::count_if (draws.begin(), draws.end(), [] (const RecordedDraw& d) {
            return d.colour == juce::Colour (0xFF0A1020);
        });
        EXPECT_EQ (inDisplay, displayWidth < 2 ? 0 : 1) << displayWidth;
        for (const auto& d : draws)
            EXPECT_TRUE (std::isfinite (d.bounds.getX()) && std::isfinite (d.bounds.getBottom())) << displayWidth;
    }
}

TEST_F (MasterControls, DragMovesThePointOnTheBusOnlyAtRelease)
{
    Panel p (processor);
    auto& panel = p.panel;
    bus.eqDirty.store (false);

    // Point 1 (2 kHz, 0 dB) sits at (500.67, 455).
    const juce::Point<float> from { 501.0f, 455.0f }, to { 600.0f, 420.0f };
    panel.mouseDown (mouseEventAt (panel, from, from, false));
    EXPECT_EQ (panel.getDragIndex(), 1);
    panel.mouseDrag (mouseEventAt (panel, to, from, true));
    EXPECT_NEAR (panel.getEqPoints()[1].frequencyHz, 11412.35f, 0.5f);
    EXPECT_NEAR (panel.getEqPoints()[1].gainDb, 2.561f, 0.001f);
    EXPECT_EQ (bus.eqFrequencyHz[1], 2000.0f);
    EXPECT_EQ (bus.eqGainDb[1], 0.0f);
    EXPECT_FALSE (bus.eqDirty.load());

    panel.mouseUp (mouseEventAt (panel, to, from, true));
    EXPECT_EQ (panel.getDragIndex(), -1);
    EXPECT_NEAR (bus.eqFrequencyHz[1], 11412.35f, 0.5f);
    EXPECT_NEAR (bus.eqGainDb[1], 2.561f, 0.001f);
    EXPECT_TRUE (bus.eqEnabled[1]);
    EXPECT_TRUE (bus.eqDirty.load());
    EXPECT_EQ (bus.eqFrequencyHz[0], 200.0f);
    EXPECT_EQ (bus.eqFrequencyHz[2], 8000.0f);
    EXPECT_EQ (bus.eqGainDb[0], 0.0f);

    // Beyond the display the point stops at its edges.
    const struct { juce::Point<float> to; float frequencyHz, gainDb; } beyond[] = {
        { { 0.0f, 0.0f }, 20.0f, 3.0f }, { { 2000.0f, 2000.0f }, 20000.0f, -3.0f },
    };
    for (const auto& c : beyond)
    {
        clickOrDrag (panel, panel.pointCentre (1), c.to);
        EXPECT_NEAR (bus.eqFrequencyHz[1], c.frequencyHz, c.frequencyHz * 1.0e-5f);
        EXPECT_EQ (bus.eqGainDb[1], c.gainDb);
        EXPECT_TRUE (panel.getDisplayArea().toFloat().expanded (0.01f).contains (panel.pointCentre (1)));
    }

    // Two points closer than 12 pixels: the lower index is picked. Both sit on the display's
    // bottom right corner, so the press lands just inside it.
    bus.setEqPoint (2, 20000.0f, -3.0f, true);
    panel.timerCallback();
    const auto corner = panel.pointCentre (2) - juce::Point<float> (2.0f, 2.0f);
    panel.mouseDown (mouseEventAt (panel, corner, corner, false));
    EXPECT_EQ (panel.getDragIndex(), 1);
    panel.mouseUp (mouseEventAt (panel, corner, corner, false));
}

TEST_F (MasterControls, ClickBypassesAndBypassSurvivesRebuildAndReload)
{
    bus.setEqPoint (1, 2000.0f, 2.0f, true);
    const auto centre = juce::Point<float> (501.0f, 427.67f);
    {
        Panel p (processor);
        EXPECT_FLOAT_EQ (p.panel.getEqPoints()[1].gainDb, 2.0f);
        click (p.panel, centre);
        EXPECT_FALSE (p.panel.getEqPoints()[1].enabled);
        EXPECT_EQ (p.panel.getEqPoints()[1].gainDb, 2.0f);
        EXPECT_EQ (bus.eqGainDb[1], 0.0f);
        EXPECT_EQ (bus.eqFrequencyHz[1], 2000.0f);
    }

    // Bypassed with its gain, in a rebuilt panel and in a project saved and opened again.
    QuillonPluginAudioProcessor reloaded;
    restore (reloaded, stateOf (processor));
    for (auto* owner : { &processor, &reloaded })
    {
        Panel p (*owner);
        auto& point = p.panel.getEqPoints()[1];
        EXPECT_FALSE (point.enabled);
        EXPECT_EQ (point.gainDb, 2.0f);
        EXPECT_EQ (owner->masterBus->eqGainDb[1], 0.0f);

        // A press and drag on a bypassed point does not move it; the release enables it.
        clickOrDrag (p.panel, centre, { 300.0f, 420.0f });
        EXPECT_TRUE (point.enabled);
        EXPECT_EQ (owner->masterBus->eqGainDb[1], 2.0f);
        EXPECT_EQ (owner->masterBus->eqFrequencyHz[1], 2000.0f);
    }
}

TEST_F (MasterControls, StatesWithoutBypassLoadAsBefore)
{
    // A state written before points could be bypassed: only frequency and gain.
    juce::ValueTree tree ("PARAMETERS");
    tree.setProperty ("masterEQ1_freq", 1234.5677, nullptr);
    tree.setProperty ("masterEQ1_gain", -2.35, nullptr);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), state);
    restore (processor, state);

    EXPECT_EQ (bus.eqFrequencyHz[1], 1234.5677f);
    EXPECT_EQ (bus.eqGainDb[1], -2.35f);
    EXPECT_TRUE (bus.eqEnabled[1]);
    EXPECT_EQ (bus.eqSavedGainDb[1], -2.35f);
    EXPECT_TRUE (bus.eqDirty.load());

    Panel p (processor);
    EXPECT_TRUE (p.panel.getEqPoints()[1].enabled);
    EXPECT_EQ (p.panel.getEqPoints()[1].gainDb, -2.35f);
}

TEST_F (MasterControls, HostRestoreUnderAnOpenPanelIsFollowed)
{
    QuillonPluginAudioProcessor other;
    other.masterBus->setEqPoint (1, 3000.0f, 2.0f, true);
    const auto restored = stateOf (other);

    Panel p (processor);
    auto& panel = p.panel;
    restore (processor, restored);
    panel.timerCallback();
    EXPECT_EQ (panel.getEqPoints()[1].frequencyHz, 3000.0f);
    EXPECT_EQ (panel.getEqPoints()[1].gainDb, 2.0f);

    // The toggle sends the restored point, bypassed, not the one the panel was built with.
    click (panel, { 523.79f, 427.67f });
    EXPECT_EQ (bus.eqFrequencyHz[1], 3000.0f);
    EXPECT_EQ (bus.eqGainDb[1], 0.0f);
    EXPECT_EQ (bus.eqSavedGainDb[1], 2.0f);

    // A restore between two ticks is still seen by the next press.
    restore (processor, restored);
    click (panel, { 523.79f, 427.67f });
    EXPECT_FALSE (bus.eqEnabled[1]);
}

TEST_F (MasterControls, PointsFromAStateOutsideThePanelRangeAreDrawnAndGrabbable)
{
    QuillonPluginAudioProcessor source;
    auto& stored = *source.masterBus;
    stored.eqFrequencyHz = { notANumber, 2000.0f, 5.0f };
    stored.eqGainDb = { notANumber, 10.0f, 2.0f };
    restore (processor, stateOf (source));

    // Heard: the non-finite point is flat, +10 dB at 2 kHz is +10 dB; finite throughout.
    roles::select (processor, "Master");
    processor.prepareToPlay (44100.0, 512);
    auto noise = signals::makeBuffer (2, 44100);
    signals::noise (noise, 0.7f, 5);
    juce::MidiBuffer midi;
    signals::processInBlocks (noise, 512, [&] (auto& block) { processor.processBlock (block, midi); });
    EXPECT_EQ (signals::countNonFinite (noise), 0);

    auto sine = signals::makeBuffer (2, 44100);
    signals::sine (sine, 2000.0, 44100.0, 0.05f);
    signals::processInBlocks (sine, 512, [&] (auto& block) { processor.processBlock (block, midi); });
    QuillonPluginAudioProcessor flat;
    roles::select (flat, "Master");
    flat.prepareToPlay (44100.0, 512);
    auto reference = signals::makeBuffer (2, 44100);
    signals::sine (reference, 2000.0, 44100.0, 0.05f);
    signals::processInBlocks (reference, 512, [&] (auto& block) { flat.processBlock (block, midi); });
    const int half = 22050;
    EXPECT_NEAR (signals::levelAtFrequencyDb (sine, 0, 2000.0, 44100.0, half, half)
                     - signals::levelAtFrequencyDb (reference, 0, 2000.0, 44100.0, half, half),
                 10.0, 0.1);

    // Shown: the NaN point at its default, the others as stored but drawn inside the display.
    Panel p (processor);
    auto& panel = p.panel;
    const auto& points = panel.getEqPoints();
    EXPECT_EQ (points[0].frequencyHz, 200.0f);
    EXPECT_EQ (points[0].gainDb, 0.0f);
    EXPECT_EQ (points[1].gainDb, 10.0f);
    EXPECT_EQ (points[2].frequencyHz, 5.0f);

    const auto area = panel.getDisplayArea().toFloat();
    EXPECT_EQ (panel.pointCentre (1), juce::Point<float> (500.0f + 2.0f / 3.0f, area.getY()));
    EXPECT_EQ (panel.pointCentre (2).x, area.getX());

    runMaster (processor, 44100.0, 0.5, [] (auto& b) { signals::noise (b, 0.5f, 9); }, &panel);
    const auto draws = recordDraws (panelWidth, panelHeight, [&] (auto& g) { panel.paint (g); });
    for (const auto& d : draws)
        EXPECT_TRUE (std::isfinite (d.bounds.getX()) && std::isfinite (d.bounds.getY())
                     && std::isfinite (d.bounds.getRight()) && std::isfinite (d.bounds.getBottom()));

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (area.contains (panel.pointCentre (i))) << i;
        const auto at = panel.pointCentre (i);
        panel.mouseDown (mouseEventAt (panel, at, at, false));
        EXPECT_EQ (panel.getDragIndex(), i);
        panel.mouseUp (mouseEventAt (panel, at, at, false));
    }
    // The +10 dB point was bypassed by that click and comes back at +10 dB.
    EXPECT_EQ (bus.eqGainDb[1], 0.0f);
    click (panel, panel.pointCentre (1));
    EXPECT_EQ (bus.eqGainDb[1], 10.0f);
}
