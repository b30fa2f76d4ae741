#pragma once

#include "ui/QuillonPluginAudioProcessorEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

class QuillonPluginAudioProcessor;

// The usable area of the screen the window opens on, or nothing when there is no display.
using ScreenAreaLookup = std::function<std::optional<juce::Rectangle<int>>()>;

// The user area (without task bars) of the desktop's main display.
std::optional<juce::Rectangle<int>> primaryDisplayUserArea();

// ui_scale.txt in the per-user folder; neither created nor checked.
juce::File getUiScaleFile();

// The stored zoom: 0.7 .. 2.0, or 1.0 for a missing, oversized or unusable file.
float readUiScale (const juce::File& file);

// The editor the host sees: holds the main editor at its design size and shows it through one
// uniform zoom. A user resize sets the zoom and stores it in ui_scale.txt; a page change of the
// main editor makes the window follow the new design size at the same zoom.
class QuillonScalableEditor : public juce::AudioProcessorEditor,
                              private juce::ComponentListener
{
public:
    explicit QuillonScalableEditor (QuillonPluginAudioProcessor& processor,
                                    ScreenAreaLookup screenAreaLookup = primaryDisplayUserArea);
    ~QuillonScalableEditor() override;

    // Recomputes the effective zoom, the size limits, the main editor's transform and the
    // outer size from the main editor's current size.
    void applyScaleAndLimits();

    void resized() override;

    QuillonPluginAudioProcessorEditor& getMainEditor() noexcept { return mainEditor; }
    float getScale() const noexcept { return scale; }

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    QuillonPluginAudioProcessorEditor mainEditor;
    juce::ComponentBoundsConstrainer constrainer;
    float scale = 1.0f;       // the preferred zoom: from the file, then from the last user resize
    bool updating = false;    // set while applyScaleAndLimits resizes the window
    ScreenAreaLookup screenArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonScalableEditor)
};
