#pragma once

#include "core/SongInfo.h"

#include <juce_core/juce_core.h>

// last-song.xml in the per-user folder: the song of the last calculation, so an editor
// opened later on an instance without a song can fill its inputs.
juce::File getLastSongFile();

// Writes the file (through a temporary file, so a failed write leaves the old one whole).
void saveLastSong (const SongInfo& song);

// The stored song, normalised and set; the defaults (not set) for a missing, unreadable,
// folder-shaped or malformed file.
SongInfo loadLastSong();
