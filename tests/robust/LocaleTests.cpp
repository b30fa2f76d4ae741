/*
 * Checks that what the plug-in writes as text does not depend on the C library's numeric locale,
 * and that the plug-in leaves the process locale as it found it. writeEverything runs one fixed
 * session and collects the saved state, the report, the last-song file, the parameter texts and
 * values read back after a restore. expectSame compares two such sessions field by field. The
 * second test runs the session once under the starting locale and once under the first installed
 * comma-decimal locale it finds.
 */
#include "core/LastSongFile.h"
#include "core/PluginProcessor.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace
{
// Everything the plug-in writes or reads back as text in one session.
struct Written
{
    juce::MemoryBlock state;
    juce::String report, lastSongFile;
    juce::StringArray texts;
};

// All inputs are fixed, so two calls differ only through the locale they run under.
Written writeEverything()
{
    SharedSongScope keep;
    ConfigFolderScope folder;
    Written w;

    QuillonPluginAudioProcessor p;
    SongInfo song;
    song.tempo = 97.3;
    song.tuning = 432;
    song.keyRoot = 7;
    song.major = true;
    p.setSongInfoAndApply (song);
    roles::select (p, "Vocal");
    // Fractional EQ values, so any locale-dependent decimal separator would show in the saved
    // state.
    p.masterBus->eqFrequencyHz = { 1234.5f, 2000.25f, 9000.0f };
    p.masterBus->eqGainDb = { -2.35f, 1.5f, 0.0f };
    for (auto* param : p.getParameters())
    {
        for (const float v : { 0.0f, 0.37f, 1.0f })
            w.texts.add (param->getText (v, 64));
        // Parsing "12.5" shows whether the '.' is read as a decimal point; six decimals expose any
        // difference.
        w.texts.add (juce::String (param->getValueForText ("12.5"), 6));
        // Every parameter ends at a fractional value, so its text in the state has decimals.
        param->setValueNotifyingHost (0.37f);
    }

    p.prepareToPlay (48000.0, 512);
    auto buffer = signals::makeBuffer (2, 48000);
    signals::noise (buffer, 0.5f, 3);
    juce::MidiBuffer midi;
    signals::processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); });

    p.getStateInformation (w.state);
    w.report = p.reportText;
    // The last-song file is read after the session has written it.
    w.lastSongFile = getLastSongFile().loadFileAsString();

    // A second processor reads the state back, so misparsed numbers show in the texts added below.
    QuillonPluginAudioProcessor restored;
    restored.setStateInformation (w.state.getData(), (int) w.state.getSize());
    w.texts.add (juce::String (restored.songInfo.tempo, 3));
    w.texts.add (juce::String (restored.masterBus->eqGainDb[0], 3));
    w.texts.add (restored.activeTrackType);
    return w;
}

void expectSame (const Written& expected, const Written& actual, const char* locale)
{
    EXPECT_EQ (actual.state, expected.state) << locale;
    EXPECT_EQ (actual.report, expected.report) << locale;
    EXPECT_EQ (actual.lastSongFile, expected.lastSongFile) << locale;
    // ASSERT keeps the index loop below within both arrays.
    ASSERT_EQ (actual.texts.size(), expected.texts.size());
    for (int i = 0; i < expected.texts.size(); ++i)
        EXPECT_EQ (actual.texts[i], expected.texts[i]) << locale << ", text " << i;
}
} // namespace

TEST (Locale, NothingThePlugInDoesChangesTheProcessLocale)
{
    // Copied into a std::string because setlocale returns static storage that a later call may
    // overwrite.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    const std::string cppBefore = std::locale().name();
    writeEverything();
    EXPECT_EQ (std::string (std::setlocale (LC_ALL, nullptr)), before);
    EXPECT_EQ (std::locale().name(), cppBefore);
}

// Hosts set the C library's locale (setlocale) for their own user interface.
TEST (Locale, AHostsNumericLocaleChangesNothingThePlugInWrites)
{
    const auto reference = writeEverything();
    // The reference must contain a '.', otherwise a comma locale could not show a difference.
    ASSERT_TRUE (reference.report.contains ("."));

    const std::string previous = std::setlocale (LC_ALL, nullptr);
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
    {
        // A locale that is not installed is skipped.
        if (std::setlocale (LC_ALL, name) == nullptr)
            continue;
        // Only a locale whose decimal point really is a comma is used.
        const bool comma = std::localeconv()->decimal_point[0] == ',';
        const auto written = comma ? writeEverything() : Written {};
        // The original locale is restored before comparing, so failures and later tests run under
        // it.
        std::setlocale (LC_ALL, previous.c_str());
        if (comma)
        {
            expectSame (reference, written, name);
            // One comma-decimal locale is enough.
            return;
        }
    }
    GTEST_SKIP() << "no comma-decimal C locale is installed";
}
