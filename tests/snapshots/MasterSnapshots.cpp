// The master page's panel with a live spectrum, band meters and equaliser points, for review.

#include "core/PluginProcessor.h"
#include "ui/ComicDrawing.h"
#include "ui/MasterControlsComponent.h"
#include "ui/UiLookAndFeel.h"

#include "Snapshots.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"
#include "support/UiTestSupport.h"

#include <cmath>

namespace
{
    // Something like a mix: a bass line, a few harmonics and noise tilted towards the lows.
    void fillWithMusic (juce::AudioBuffer<float>& buffer, double rate)
    {
        signals::noise (buffer, 0.25f, 17);
        // Each channel is a one-pole low-pass of the noise plus a little raw noise, with sines at
        // 55, 220 and 1320 Hz at amplitudes 0.2, 0.08 and 0.04.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* x = buffer.getWritePointer (c);
            float low = 0.0f;
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                // The low-pass moves 8% of the way towards each input sample; its state starts at
                // zero for each channel.
                low += 0.08f * (x[n] - low);
                const auto t = (double) n / rate;
                x[n] = 0.6f * low + 0.25f * x[n]
                     + (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                                + 0.08 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                + 0.04 * std::sin (juce::MathConstants<double>::twoPi * 1320.0 * t));
            }
        }
    }

    // Renders the master panel after two seconds of music at the given rate, with the given solo
    // band set.
    juce::Image renderMasterPage (double rate, int soloBand)
    {
        SharedSongScope songScope;
        QuillonPluginAudioProcessor processor;
        roles::select (processor, "Master");
        for (int band = 1; band <= 4; ++band)
        {
            auto* threshold = processor.parameters.getParameter ("master_band" + juce::String (band) + "_threshold");
            // The threshold parameter takes a normalised value, so the plain value is converted
            // first; bands 1 to 4 get -22, -26, -30 and -34 dB.
            threshold->setValueNotifyingHost (threshold->convertTo0to1 (-18.0f - 4.0f * (float) band));
        }
        processor.masterBus->setEqPoint (0, 120.0f, 2.0f, true);
        processor.masterBus->setEqPoint (1, 2500.0f, 1.5f, false);
        processor.masterBus->setEqPoint (2, 9000.0f, -2.5f, true);
        processor.setMasterSoloBand (soloBand);

        UiLookAndFeel lookAndFeel;
        juce::Component page;
        page.setLookAndFeel (&lookAndFeel);
        page.setSize (680, 590);
        MasterControlsComponent panel (processor);
        page.addAndMakeVisible (panel);
        panel.setBounds (20, 62, 640, 508);

        processor.prepareToPlay (rate, 512);
        auto buffer = signals::makeBuffer (2, (int) (rate * 2.0));
        fillWithMusic (buffer, rate);
        juce::MidiBuffer midi;
        int sinceTick = 0;
        signals::processInBlocks (buffer, 512, [&] (auto& block) {
            processor.processBlock (block, midi);
            sinceTick += block.getNumSamples();
            // Ticks the panel and its four meters once per tenth of a second of audio; at 44.1 kHz
            // with 512-sample blocks that is after every 9 blocks, or 4608 samples.
            if (sinceTick >= (int) (rate * 0.1))
            {
                panel.timerCallback();
                for (int k = 0; k < 4; ++k)
                    panel.getMeter (k).timerCallback();
                sinceTick = 0;
            }
        });
        // A last tick so the image shows the state after the final block.
        panel.timerCallback();

        auto image = renderImage (680, 590, [&] (juce::Graphics& g)
        {
            drawOutlinedText (g, "Master", { 20, 20, 640, 34 }, makeDisplayFont (22.0f, 0.0f), juce::Colours::white, 2,
                              juce::Justification::centred, true);
            paintComponent (g, panel);
        }, juce::Colour (0xff12294a));

        // Detached before returning so the page no longer refers to the look-and-feel.
        page.setLookAndFeel (nullptr);
        return image;
    }
}

QUILLON_SNAPSHOT (MasterPage)
{
    // 44.1 kHz with no solo, then 32 kHz with band 1 solo.
    save (renderMasterPage (44100.0, -1), "master-page");
    save (renderMasterPage (32000.0, 1), "master-page-32k-solo");
}
