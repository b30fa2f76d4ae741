// The editor's pages through the scaling editor, as a host window shows them.

#include "ui/QuillonScalableEditor.h"

#include "Snapshots.h"
#include "support/EditorTestSupport.h"
#include "support/Roles.h"
#include "support/Signals.h"

namespace
{
    juce::Image windowImage (QuillonScalableEditor& editor)
    {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
}

QUILLON_SNAPSHOT (EditorSongPage)
{
    for (const auto* zoom : { "1.0", "1.5" })
    {
        EditorTestEnvironment env;
        env.writeUiScale (zoom);
        QuillonScalableEditor editor (env.processor, largeScreen());
        auto& detector = env.processor.keyDetector;
        detector.signalPresent = true;
        detector.keyFrameCount = 60;
        detector.detectedKey = 21;
        editor.getMainEditor().timerCallback();
        save (windowImage (editor), juce::String ("editor-song-zoom-") + zoom);
    }
}

QUILLON_SNAPSHOT (EditorResultsPage)
{
    EditorTestEnvironment env;
    QuillonScalableEditor editor (env.processor, largeScreen());
    auto& main = editor.getMainEditor();
    main.getTempoEditor().setText ("98", false);
    main.getTuningBox().setSelectedId (2, juce::dontSendNotification);
    main.getKeyBox().setSelectedId (107, juce::dontSendNotification);
    main.calculate();
    for (int i = 0; i < 4; ++i)   // let the page-change flash fade
        main.timerCallback();
    save (windowImage (editor), "editor-results");
}

// The channel page of a strip, a room and the master, as a pick on the map opens it.
QUILLON_SNAPSHOT (EditorChannelPages)
{
    for (const auto* section : { "Vocal", "Snare", "Drum Room", "Master" })
    {
        EditorTestEnvironment env;
        env.processor.setSongInfo (SongInfo {});
        roles::select (env.processor, section);
        QuillonScalableEditor editor (env.processor, largeScreen());
        auto& main = editor.getMainEditor();
        main.runQueuedChannelResize();
        for (int i = 0; i < 11; ++i)   // let the page-change flash fade
            main.timerCallback();
        if (auto* master = main.getMasterControls())
        {
            // A second of noise, so the spectrum and loudness have something to show.
            env.processor.prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> buffer (env.processor.getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;
            for (int block = 0; block < 94; ++block)
            {
                buffer.clear();
                juce::AudioBuffer<float> mainBus (buffer.getArrayOfWritePointers(), 2, 512);
                signals::noise (mainBus, 0.3f, (uint32_t) block + 1u);
                env.processor.processBlock (buffer, midi);
                if (block % 10 == 9)
                    master->timerCallback();
            }
        }
        save (windowImage (editor), "editor-channel-" + juce::String (section).toLowerCase().replace (" ", "-"));
    }
}
