// The channel page's panels: the strip panel of every channel kind and the room panel.

#include "core/PluginProcessor.h"
#include "ui/ChannelStripControlsComponent.h"
#include "ui/ComicDrawing.h"
#include "ui/RoomControlsComponent.h"
#include "ui/UiLookAndFeel.h"

#include "Snapshots.h"
#include "support/Roles.h"
#include "support/UiTestSupport.h"

namespace
{
    const auto pageBackground = juce::Colour (0xff12294a);

    // The width the editor gives a strip's channel page, less its 20-pixel margins.
    int stripPanelWidth (const ChannelDescriptor& d)
    {
        auto columns = (int) d.boostBands.size() + (d.cutBands.empty() ? 0 : 1) + (d.hasCompressor ? 1 : 0)
                     + (d.hasDeEsser ? 1 : 0) + (d.hasSub || d.hasSnap || d.hasTube || d.hasAir ? 1 : 0)
                     + (d.key == "snare" ? 1 : 0) + (d.key == "bass" ? 1 : 0) + (d.key == "melodyBus" ? 1 : 0)
                     + (d.hasDelay || d.hasPingPong ? 1 : 0) + (d.hasRoom ? 1 : 0);
        const auto perColumn = d.key == "melodyBus" ? 130 : 120;
        return std::max (300, perColumn * columns + 50) - 40;
    }

    juce::Image renderPanel (juce::Component& panel)
    {
        return renderImage (panel.getWidth() + 40, panel.getHeight() + 40, [&panel] (juce::Graphics& g)
        {
            g.setOrigin (20, 20);
            panel.paintEntireComponent (g, true);
        }, pageBackground);
    }
}

QUILLON_SNAPSHOT (StripPanels)
{
    QuillonPluginAudioProcessor processor;
    UiLookAndFeel lookAndFeel;

    for (int index = 0; index < (int) processor.channelDescriptors.size(); ++index)
    {
        const auto& descriptor = processor.channelDescriptors[(size_t) index];
        roles::select (processor, descriptor.name);

        // Knobs spread over their ranges, the switch on, and some reduction on the meters.
        ChannelStripControlsComponent panel (processor, descriptor, index);
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (stripPanelWidth (descriptor), 178);
        int k = 0;
        for (const auto& knob : panel.getKnobs())
            knob->slider->setValue (knob->slider->proportionOfLengthToValue (0.15 + 0.7 * (k++ % 5) / 4.0),
                                    juce::sendNotificationSync);
        if (auto* button = panel.getSwitchButton())
            button->setToggleState (true, juce::sendNotificationSync);

        auto& strip = *processor.channelStrips[(size_t) index];
        strip.compressorGainReductionDb = 4.5f;
        strip.deEsser.gainReductionDb = 2.0f;
        for (auto* meter : { panel.getCompressorMeter(), panel.getDeEsserMeter() })
            if (meter != nullptr)
                for (int t = 0; t < 40; ++t)
                    meter->timerCallback();

        save (renderPanel (panel), "strip-panel-" + descriptor.key);

        // The same panel listening to its second boost band (or its cut bands), dimming the others.
        if (panel.getNumBoostListenButtons() > 1 || panel.getCutListenButton() != nullptr)
        {
            panel.setListenBand (panel.getNumBoostListenButtons() > 1 ? 1 : -1);
            save (renderPanel (panel), "strip-panel-" + descriptor.key + "-listening");
        }
        panel.setLookAndFeel (nullptr);
    }
}

QUILLON_SNAPSHOT (RoomPanel)
{
    QuillonPluginAudioProcessor processor;
    UiLookAndFeel lookAndFeel;

    // The room page keeps the results-page size, 760 x 612; the panel sits below the title.
    for (auto size : { juce::Point<int> (720, 530), juce::Point<int> (420, 300) })
    {
        RoomControlsComponent panel (processor, processor.roomDescriptors.front());
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (size.x, size.y);
        save (renderPanel (panel), "room-panel-" + juce::String (size.x) + "x" + juce::String (size.y));
        panel.setLookAndFeel (nullptr);
    }
}
