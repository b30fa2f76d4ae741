/*
 * Tests where the last-song file lives and how it is written and read: a save-and-load round trip,
 * default values for missing, unreadable or foreign files, and how each attribute text is parsed,
 * clamped or wrapped.
 */
#include "core/LastSongFile.h"
#include "core/UserFolder.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Every test runs with the per-user folder in a fresh temporary directory.
class ConfigFolder : public ::testing::Test
{
protected:
    void writeFile (const juce::String& text)
    {
        // The folder may not exist in a fresh root, so it is made before writing; the ASSERT
        // returns only from this helper.
        getLastSongFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (getLastSongFile().replaceWithText (text));
    }

    ConfigFolderScope scope;
    const juce::File& root = scope.root;
};

void expectDefaults (const SongInfo& song)
{
    EXPECT_FALSE (song.isSet);
    EXPECT_EQ (song.tempo, 120.0);
    EXPECT_EQ (song.tuning, 440);
    EXPECT_EQ (song.keyRoot, 9);
    EXPECT_FALSE (song.major);
}
} // namespace

TEST_F (ConfigFolder, FolderFollowsXdgConfigHome)
{
    EXPECT_EQ (getUserFolder(), root.getChildFile ("Quillon"));
    EXPECT_EQ (getLastSongFile(), root.getChildFile ("Quillon").getChildFile ("last-song.xml"));

    setenv ("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ (getUserFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillon"));
}

TEST_F (ConfigFolder, SaveThenLoadRoundTrips)
{
    SongInfo song;
    song.tempo = 96.5;
    song.tuning = 432;
    song.keyRoot = 2;
    song.major = true;
    saveLastSong (song);

    const auto text = getLastSongFile().loadFileAsString();
    // Pins the exact header, with CRLF line breaks, and the order of the attributes.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SONG "));
    EXPECT_TRUE (text.contains ("tempo=\"96.5\" tuning=\"432\" keyRoot=\"2\" major=\"1\"/>"));

    const auto loaded = loadLastSong();
    EXPECT_TRUE (loaded.isSet);
    EXPECT_EQ (loaded.tempo, 96.5);
    EXPECT_EQ (loaded.tuning, 432);
    EXPECT_EQ (loaded.keyRoot, 2);
    EXPECT_TRUE (loaded.major);

    SongInfo whole;
    saveLastSong (whole);
    // A default tempo is written with one decimal, "120.0", not as "120".
    EXPECT_TRUE (getLastSongFile().loadFileAsString().contains ("tempo=\"120.0\""));
}

TEST_F (ConfigFolder, BadFilesGiveDefaults)
{
    expectDefaults (loadLastSong()); // missing

    // A directory at the file's path must also load as defaults; it is removed afterwards so
    // writeFile can create the file.
    getLastSongFile().createDirectory(); // a folder in its place
    expectDefaults (loadLastSong());
    getLastSongFile().deleteRecursively();

    // Empty text, non-XML text, a root other than SONG and binary bytes each fall back to the
    // defaults.
    for (const char* text : { "", "not xml at all", "<OTHER tempo=\"90\"/>", "\x01\x02 binary" })
    {
        SCOPED_TRACE (text);
        writeFile (text);
        expectDefaults (loadLastSong());
    }
}

TEST_F (ConfigFolder, AttributeTexts)
{
    // Each row is file text and the expected result: the root name matches without case, tuning is
    // read from its leading digits, keyRoot wraps into 0..11 (14 to 2, -1 to 11), tempo is held in
    // 50..180 ("fast" gives 50), and major is true for "true" or "yes" but false for "0", "false"
    // or empty.
    const struct { const char* xml; double tempo; int tuning, key; bool major; } cases[] = {
        { "<SONG/>", 120.0, 440, 9, false },
        { "<song tempo=\"90\"/>", 90.0, 440, 9, false },
        { "<SONG tuning=\"432 Hz\" keyRoot=\"14\" major=\"true\"/>", 120.0, 432, 2, true },
        { "<SONG tuning=\"abc\" keyRoot=\"-1\" major=\"yes\"/>", 120.0, 440, 11, true },
        { "<SONG tempo=\"250\" major=\"0\"/>", 180.0, 440, 9, false },
        { "<SONG tempo=\"fast\" major=\"false\"/>", 50.0, 440, 9, false },
        { "<SONG major=\"\"/>", 120.0, 440, 9, false },
    };
    for (const auto& c : cases)
    {
        writeFile (c.xml);
        const auto song = loadLastSong();
        // Any file with a SONG root counts as set, even with every attribute missing or
        // unreadable.
        EXPECT_TRUE (song.isSet) << c.xml;
        EXPECT_EQ (song.tempo, c.tempo) << c.xml;
        EXPECT_EQ (song.tuning, c.tuning) << c.xml;
        EXPECT_EQ (song.keyRoot, c.key) << c.xml;
        EXPECT_EQ (song.major, c.major) << c.xml;
    }
}
