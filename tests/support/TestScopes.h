#pragma once

#include "core/SongInfo.h"

#include <juce_core/juce_core.h>

#include <string>

// Keeps the process-wide song as it was, so tests do not leak into each other.
struct SharedSongScope
{
    SongInfo saved = readSharedSongInfo();
    ~SharedSongScope() { publishSharedSongInfo (saved); }
};

// Points the per-user folder at a fresh temporary directory while it lives, so
// calculations that save the last song never touch the real one.
class ConfigFolderScope
{
public:
    ConfigFolderScope();
    ~ConfigFolderScope();

    ConfigFolderScope (const ConfigFolderScope&) = delete;
    ConfigFolderScope& operator= (const ConfigFolderScope&) = delete;

    const juce::File root;

private:
    bool hadOld = false;
    std::string oldValue;
};
