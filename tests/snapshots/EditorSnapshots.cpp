// The editor's pages through the scaling editor, as a host window shows them.

#include "ui/QuillonScalableEditor.h"

#include "Snapshots.h"
#include "support/EditorTestSupport.h"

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
