/*
 * Brings a song's tempo, tuning and key root into range, names keys for display, and keeps one
 * process-wide song behind a mutex. publishSharedSongInfo overwrites that song and
 * readSharedSongInfo returns a copy of it, both under the same lock.
 */
#include "core/SongInfo.h"

#include <array>
#include <cmath>

// Both have constexpr constructors, so they are constant-initialised at load time.
SongInfo sharedSongInfo {};
std::mutex sharedSongInfoMutex {};

namespace
{
constexpr std::array<const char*, 12> keyDisplayNames { "C", "C#", "D", "D#", "E", "F",
                                                        "F#", "G", "G#", "A", "A#", "B" };

// Both callers pass only finite tempos: 30 becomes 50, 200 becomes 180, and 50 and 180 stay as
// they are.
double limitTempo (double tempo)
{
    // The comparisons are written so that the boundaries themselves map onto the limits.
    tempo = tempo < 180.0 ? tempo : 180.0;
    tempo = tempo > 50.0 ? tempo : 50.0;
    return tempo;
}
} // namespace

int wrapKeyRoot (int keyRoot)
{
    // The inner % keeps the sign of its left operand: -1 % 12 is -1, adding 12 gives 11, and the
    // outer % folds 12..23 back, so 12 gives 0.
    return ((keyRoot % 12) + 12) % 12;
}

SongInfo SongInfo::normalise() const
{
    SongInfo result = *this;
    const double limited = std::isfinite (tempo) ? limitTempo (tempo) : 120.0;
    // Rounds to one decimal: 128.46 becomes 1284.6, then 1285, then 128.5.
    result.tempo = std::round (limited * 10.0) / 10.0;
    // Any tuning other than exactly 432 becomes 440.
    result.tuning = tuning == 432 ? 432 : 440;
    result.keyRoot = wrapKeyRoot (keyRoot);
    return result;
}

double clampTempo (double tempo)
{
    return std::isfinite (tempo) ? limitTempo (tempo) : 120.0;
}

std::string keyDisplayName (int keyRoot, bool major)
{
    std::string name = keyDisplayNames[(size_t) wrapKeyRoot (keyRoot)];
    if (! major)
        name += "m";
    return name;
}

void publishSharedSongInfo (const SongInfo& song)
{
    const std::lock_guard<std::mutex> lock (sharedSongInfoMutex);
    sharedSongInfo = song;
}

SongInfo readSharedSongInfo()
{
    const std::lock_guard<std::mutex> lock (sharedSongInfoMutex);
    return sharedSongInfo;
}
