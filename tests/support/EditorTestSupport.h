#pragma once

#include "core/PluginProcessor.h"
#include "ui/QuillonScalableEditor.h"

#include "support/TestScopes.h"

#include <optional>

// A processor with no song in a fresh per-user folder: the editors built on it read and write
// only temporary files, and the process-wide song is restored afterwards.
struct EditorTestEnvironment
{
    SharedSongScope sharedSong;
    ConfigFolderScope config;
    bool noSharedSong = (publishSharedSongInfo (SongInfo {}), true);
    QuillonPluginAudioProcessor processor;

    void writeUiScale (const juce::String& text) const
    {
        getUiScaleFile().getParentDirectory().createDirectory();
        getUiScaleFile().replaceWithText (text);
    }
};

// A screen lookup for editors that must not depend on the machine's display.
inline ScreenAreaLookup screenOfSize (int width, int height)
{
    return [width, height] { return std::optional<juce::Rectangle<int>> ({ 0, 0, width, height }); };
}

inline ScreenAreaLookup largeScreen()
{
    return screenOfSize (3840, 2160);
}
