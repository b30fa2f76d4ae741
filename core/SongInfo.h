#pragma once

#include <mutex>
#include <string>

// The four facts every calculation starts from, plus whether a song was entered.
struct SongInfo
{
    double tempo = 120.0;   // BPM
    int tuning = 440;       // Hz, 432 or 440 once normalised
    int keyRoot = 9;        // semitones from C
    bool major = false;
    bool isSet = false;

    // Brings any entered or stored song into range; never sets isSet.
    SongInfo normalise() const;
};

// Range clamp of a typed tempo, without rounding.
double clampTempo (double tempo);

// "C" .. "B", followed by "m" for a minor key.
std::string keyDisplayName (int keyRoot, bool major);

// Wraps any key root into 0..11 (-1 is B, 12 is C).
int wrapKeyRoot (int keyRoot);

// The process-wide last song: constant-initialised, so it exists before any object of
// ours is built and every later instance in the host process can adopt it.
extern SongInfo sharedSongInfo;
extern std::mutex sharedSongInfoMutex;

void publishSharedSongInfo (const SongInfo& song);
SongInfo readSharedSongInfo();
