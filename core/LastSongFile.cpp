/*
 * Stores the song of the last calculation as a single SONG element with four attributes in the
 * user folder, and reads it back. Loading falls back to SongInfo defaults, left unset, when the
 * file does not pass isExistingFile, cannot be parsed, or has another root tag.
 */
#include "core/LastSongFile.h"

#include "core/UserFolder.h"

juce::File getLastSongFile()
{
    return getUserFolder().getChildFile ("last-song.xml");
}

void saveLastSong (const SongInfo& song)
{
    const auto file = getLastSongFile();
    // The user folder may not exist yet, so it is created before the write.
    file.getParentDirectory().createDirectory();

    juce::XmlElement element ("SONG");
    element.setAttribute ("tempo", song.tempo);
    element.setAttribute ("tuning", song.tuning);
    element.setAttribute ("keyRoot", song.keyRoot);
    element.setAttribute ("major", song.major ? 1 : 0);
    element.writeTo (file);
}

SongInfo loadLastSong()
{
    const SongInfo defaults;
    const auto file = getLastSongFile();
    if (! isExistingFile (file))
        return defaults;

    const auto root = juce::XmlDocument::parse (file);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("SONG"))
        return defaults;

    SongInfo song;
    song.tempo = root->getDoubleAttribute ("tempo", defaults.tempo);
    song.tuning = root->getIntAttribute ("tuning", defaults.tuning);
    song.keyRoot = root->getIntAttribute ("keyRoot", defaults.keyRoot);
    song.major = root->getBoolAttribute ("major", defaults.major);

    // Attributes missing from the file keep their default values, and only the normalised copy is
    // marked set.
    auto result = song.normalise();
    result.isSet = true;
    return result;
}
