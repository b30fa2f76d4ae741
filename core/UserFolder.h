#pragma once

#include <juce_core/juce_core.h>

// The per-user folder "Quillon" under the user's configuration folder:
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
juce::File getUserFolder();

// True only for an existing regular file: a missing path or a folder is no file.
bool isExistingFile (const juce::File& file);
