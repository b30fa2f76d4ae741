/*
 * Drives the main editor through its three pages (song input, results and channel detail) against
 * a real processor held by the fixture's test environment. The song page tidies and clamps the
 * typed tempo. calculate copies tempo, tuning and key into the processor's song, saves the
 * last-song file and shared song info, and switches to results with the processor's report; a
 * tempo that reads as zero or no number stops all of that. The constructor picks its page from the
 * processor's song and selected section, and a channel page's size arrives through a queued
 * resize. timerCallback is called directly to refresh the detected key, to show a host-restored
 * song and to fade the panel flash.
 */
#include "core/LastSongFile.h"
#include "ui/QuillonPluginAudioProcessorEditor.h"

#include "support/EditorTestSupport.h"
#include "support/ProcessorState.h"
#include "support/Roles.h"
#include "support/Signals.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Rect = juce::Rectangle<int>;

    const juce::String enDash = juce::String::fromUTF8 ("\xe2\x80\x93");

    struct MainEditorFixture : ::testing::Test
    {
        EditorTestEnvironment env;
        std::unique_ptr<QuillonPluginAudioProcessorEditor> editor;

        // Builds a new editor on the shared processor; any earlier editor is destroyed only after
        // the new one exists, because make_unique runs before the assignment.
        QuillonPluginAudioProcessorEditor& open()
        {
            editor = std::make_unique<QuillonPluginAudioProcessorEditor> (env.processor);
            return *editor;
        }

        // setText with false raises no change notification from the tempo field.
        void typeTempo (const juce::String& text) { editor->getTempoEditor().setText (text, false); }
        juce::String tempoText() const { return editor->getTempoEditor().getText(); }

        std::vector<juce::String> badgeLines() const
        {
            auto& badge = editor->getSongBadge();
            return { badge.getLine1(), badge.getLine2(), badge.getLine3() };
        }

        // Runs the main bus through the processor as the host's audio thread would.
        void playBlocks (int blocks, float amplitude)
        {
            juce::AudioBuffer<float> buffer (env.processor.getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                // main wraps the first two channels of buffer without copying, so the sine lands
                // in buffer itself while any further input channels stay cleared.
                juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 512);
                signals::sine (main, 440.0, 48000.0, amplitude);
                env.processor.processBlock (buffer, midi);
            }
        }
    };
}

TEST_F (MainEditorFixture, OpensOnTheSongPageWithDefaultsWhenNothingIsKnown)
{
    auto& ed = open();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput);
    // 760 × 470 is the song-page size; the results page uses 760 × 612.
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 470));
    EXPECT_EQ (tempoText(), "120");
    EXPECT_EQ (ed.getTuningBox().getText(), "Modern 440Hz");
    EXPECT_EQ (ed.getKeyBox().getText(), "Am");
    EXPECT_EQ (badgeLines(), (std::vector<juce::String> { "Not set", "", "" }));
    EXPECT_FALSE (ed.getBackButton().isVisible());
    EXPECT_TRUE (ed.getHelpButton().isVisible());
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), enDash);
    EXPECT_FALSE (ed.getDetectedKeyLabel().isVisible());
    EXPECT_FALSE (ed.getKeyFinderHint().isVisible());
    EXPECT_EQ (ed.getKeyFinderHint().getText(), "Don't know the key? Play your chorus on bass or vocal.");
}

TEST_F (MainEditorFixture, InputsComeFromTheLastSongFileButTheBadgeFromTheProcessor)
{
    // As the checks read them, these fields are tempo, tuning, key root, major and isSet: root 6
    // with major true shows F#, and tuning 432 selects id 2.
    saveLastSong ({ 87.5, 432, 6, true, true });
    auto& ed = open();
    EXPECT_EQ (tempoText(), "87.5");
    EXPECT_EQ (ed.getTuningBox().getSelectedId(), 2);
    EXPECT_EQ (ed.getKeyBox().getText(), "F#");
    // The badge stays unset because it follows the processor, which has no song yet; the file
    // fills only the inputs.
    EXPECT_EQ (badgeLines(), (std::vector<juce::String> { "Not set", "", "" }));

    // The processor's own song wins over the file.
    editor.reset();
    // Root 0 with major false makes the key box read Cm, replacing the F# from the file.
    env.processor.setSongInfo ({ 100.0, 440, 0, false, true });
    open();
    EXPECT_EQ (tempoText(), "100");
    EXPECT_EQ (editor->getKeyBox().getText(), "Cm");
}

TEST_F (MainEditorFixture, SongPageLayout)
{
    auto& ed = open();
    const struct { juce::Component* child; Rect bounds; } children[] = {
        { &ed.getTempoEditor(), { 365, 104, 308, 52 } },
        { &ed.getTempoDownButton(), { 317, 109, 42, 42 } },
        { &ed.getTempoUpButton(), { 679, 109, 42, 42 } },
        { &ed.getTuningBox(), { 309, 192, 420, 46 } },
        { &ed.getKeyBox(), { 309, 270, 420, 46 } },
        { &ed.getResetKeyFinderButton(), { 653, 335, 62, 26 } },
        { &ed.getCalculateButton(), { 29, 375, 702, 66 } },
        { &ed.getBackButton(), { 29, 29, 84, 34 } },
        { &ed.getHelpButton(), { 697, 28, 34, 34 } },
    };
    for (const auto& c : children)
    {
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName() << " " << c.child->getComponentID();
        // Every child is visible except the Back button, which stays hidden until a calculation
        // has run.
        EXPECT_TRUE (c.child->isVisible() || c.child == &ed.getBackButton());
    }

    EXPECT_EQ (ed.getBubbleArea(), Rect (29, 67, 262, 80));
    EXPECT_EQ (ed.getMascotArea(), Rect (67, 137, 184, 184));
    EXPECT_EQ (ed.getKeyFinderArea(), Rect (29, 327, 702, 40));
    EXPECT_EQ (ed.getFieldCaptions(), (std::array<Rect, 3> { Rect (307, 75, 424, 18), Rect (307, 167, 424, 18),
                                                             Rect (307, 245, 424, 18) }));
    EXPECT_EQ (ed.getFieldPanels(), (std::array<Rect, 3> { Rect (307, 98, 424, 64), Rect (307, 190, 424, 50),
                                                           Rect (307, 268, 424, 50) }));
    EXPECT_EQ (ed.getPanelArea(), Rect (10, 10, 740, 450));

    EXPECT_FALSE (ed.getRoutingMap().isVisible());
    EXPECT_FALSE (ed.getSongBadge().isVisible());
    EXPECT_FALSE (ed.getDetailTitle().isVisible());

    // Texts, IDs and the repeat of the step buttons.
    EXPECT_EQ (ed.getCalculateButton().getButtonText(), "CALCULATE");
    EXPECT_EQ (ed.getCalculateButton().getComponentID(), "cta");
    EXPECT_EQ (ed.getTempoDownButton().getTooltip(), "Tempo -1");
    EXPECT_EQ (ed.getTempoUpButton().getTooltip(), "Tempo +1");
    EXPECT_EQ (ed.getTuningBox().getNumItems(), 2);
    // Key ids seen across these tests follow root + 1 for majors and root + 101 for minors: 10 is
    // A, 101 is Cm, 107 is F#m and 112 is Bm.
    EXPECT_EQ (ed.getKeyBox().getNumItems(), 24);
    EXPECT_EQ (ed.getKeyBox().getItemText (0), "C");
    EXPECT_EQ (ed.getKeyBox().getItemId (23), 112);
    EXPECT_EQ (ed.getKeyBox().getItemText (23), "Bm");
}

TEST_F (MainEditorFixture, ResultsAndChannelPageLayouts)
{
    auto& ed = open();
    ed.setPage (EditorPage::results);
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 612));
    EXPECT_EQ (ed.getRoutingMap().getBounds(), Rect (13, 13, 734, 586));
    EXPECT_EQ (ed.getHelpButton().getBounds(), Rect (697, 24, 34, 34));
    EXPECT_EQ (ed.getSongBadge().getBounds(), Rect (29, 344, 115, 109));
    EXPECT_TRUE (ed.getRoutingMap().isVisible());
    EXPECT_TRUE (ed.getSongBadge().isVisible());
    EXPECT_FALSE (ed.getBackButton().isVisible());
    EXPECT_FALSE (ed.getTempoEditor().isVisible());
    EXPECT_FALSE (ed.getCalculateButton().isVisible());
    // The badge and the help button sit above the map.
    EXPECT_GT (ed.getIndexOfChildComponent (&ed.getSongBadge()), ed.getIndexOfChildComponent (&ed.getRoutingMap()));
    EXPECT_GT (ed.getIndexOfChildComponent (&ed.getHelpButton()), ed.getIndexOfChildComponent (&ed.getRoutingMap()));

    ed.setPage (EditorPage::channelDetail);
    ed.resizeForChannel (21);   // Master
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 680, 590));
    EXPECT_EQ (ed.getDetailTitle().getBounds(), Rect (20, 20, 640, 34));
    EXPECT_EQ (ed.getBackButton().getBounds(), Rect (20, 23, 66, 28));
    EXPECT_EQ (ed.getHelpButton().getBounds(), Rect (628, 23, 28, 28));
    EXPECT_TRUE (ed.getBackButton().isVisible());
    EXPECT_TRUE (ed.getDetailTitle().isVisible());
    EXPECT_FALSE (ed.getRoutingMap().isVisible());
}

TEST_F (MainEditorFixture, ChannelPageSizeBySection)
{
    auto& ed = open();
    const struct { const char* section; int width, height; } cases[] = {
        { "Master", 680, 590 },
        { "Vocal", 1130, 260 },         // 9 columns
        { "Melody Bus", 830, 260 },     // 6 columns of 130
        { "Drum Bus", 410, 260 },       // 3 columns
        { "Vocal Room", 410, 260 },     // a room keeps the size it had
    };
    for (const auto& c : cases)
    {
        int index = -1;
        for (size_t i = 0; i < ed.getResultSections().size(); ++i)
            if (ed.getResultSections()[i].name == c.section)
                index = (int) i;
        ASSERT_GE (index, 0) << c.section;
        ed.resizeForChannel (index);
        EXPECT_EQ (ed.getWidth(), c.width) << c.section;
        EXPECT_EQ (ed.getHeight(), c.height) << c.section;
    }
    // After indexes −1 and 22 the width is still 410, the size Vocal Room kept.
    ed.resizeForChannel (-1);
    ed.resizeForChannel (22);
    EXPECT_EQ (ed.getWidth(), 410);
}

TEST_F (MainEditorFixture, FocusLossTidiesTheTempo)
{
    open();
    // Focus loss rounds to one decimal, reads a comma as a decimal point, clamps to 50..180 and
    // drops a trailing .0, so 12.5.3 ends at the 50 floor; text reading as zero or nothing (0, .,
    // empty) is left as typed.
    const struct { const char* typed; const char* shown; } cases[] = {
        { "120.25", "120.3" }, { "120,5", "120.5" }, { "45", "50" }, { "200", "180" }, { "99.0", "99" },
        { "12.5.3", "50" }, { "0", "0" }, { ".", "." }, { "", "" },
    };
    for (const auto& c : cases)
    {
        typeTempo (c.typed);
        editor->getTempoEditor().onFocusLost();
        EXPECT_EQ (tempoText(), c.shown) << c.typed;
    }
    // Tidying the field stores no song in the processor.
    EXPECT_FALSE (env.processor.songInfo.isSet);
}

TEST_F (MainEditorFixture, StepButtonsClampAndRound)
{
    auto& ed = open();
    // A step applies ±1 and then clamps to 50..180: 300 − 1 = 299 becomes 180, 50 − 1 becomes 50,
    // and 120.25 + 1 = 121.25 shows as 121.3; empty or . text steps from 120.
    const struct { const char* typed; juce::TextButton* button; const char* shown; } cases[] = {
        { "", &ed.getTempoUpButton(), "121" },
        { ".", &ed.getTempoDownButton(), "119" },
        { "50", &ed.getTempoDownButton(), "50" },
        { "180", &ed.getTempoUpButton(), "180" },
        { "120.5", &ed.getTempoDownButton(), "119.5" },
        { "120,25", &ed.getTempoUpButton(), "121.3" },
        { "300", &ed.getTempoDownButton(), "180" },
    };
    for (const auto& c : cases)
    {
        typeTempo (c.typed);
        c.button->onClick();
        EXPECT_EQ (tempoText(), c.shown) << c.typed;
    }
    EXPECT_EQ (ed.getTempoUpButton().getComponentID(), "step");
    // Stepping, like focus loss, leaves the processor's song unset.
    EXPECT_FALSE (env.processor.songInfo.isSet);
}

TEST_F (MainEditorFixture, CalculateStoresTheSongAndShowsTheResults)
{
    auto& ed = open();
    typeTempo ("98");
    ed.getTuningBox().setSelectedId (2, juce::dontSendNotification);
    ed.getKeyBox().setSelectedId (107, juce::dontSendNotification);   // F# minor
    ed.getCalculateButton().onClick();

    EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
    EXPECT_EQ (ed.getHeight(), 612);
    const auto& song = env.processor.songInfo;
    EXPECT_TRUE (song.isSet);
    EXPECT_DOUBLE_EQ (song.tempo, 98.0);
    EXPECT_EQ (song.tuning, 432);
    EXPECT_EQ (song.keyRoot, 6);
    EXPECT_FALSE (song.major);
    // The badge shows tempo, the key with m for minor, and tuning, all taken from the stored song.
    EXPECT_EQ (badgeLines(), (std::vector<juce::String> { "98 BPM", "F#m", "432 Hz" }));
    EXPECT_TRUE (env.processor.reportText.isNotEmpty());
    EXPECT_EQ (ed.getReportText(), env.processor.reportText);

    const auto saved = loadLastSong();
    EXPECT_TRUE (saved.isSet);
    EXPECT_DOUBLE_EQ (saved.tempo, 98.0);
    EXPECT_EQ (saved.tuning, 432);
    // Besides the last-song file, calculate also writes the shared song info.
    EXPECT_TRUE (readSharedSongInfo().isSet);

    // Back on the song page after a calculation the Back button leads to the results.
    ed.getSongBadge().onClick();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput);
    EXPECT_TRUE (ed.getBackButton().isVisible());
    ed.getBackButton().onClick();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
}

TEST_F (MainEditorFixture, CalculateNormalisesWhatWasTyped)
{
    // Each case uses a fresh environment so no earlier song or file carries over: 200 clamps to
    // 180, 120,5 reads as 120.5, 87.46 rounds to 87.5 and 12 rises to 50, and the field is
    // rewritten with the stored value.
    const struct { const char* typed; int keyId; double tempo; const char* shown; const char* badge1; const char* badge2; } cases[] = {
        { "200", 10, 180.0, "180", "180 BPM", "A" },
        { "120,5", 101, 120.5, "120.5", "120.5 BPM", "Cm" },
        { "87.46", 0, 87.5, "87.5", "87.5 BPM", "Am" },    // nothing picked in the key box reads as A minor
        { "12", 12, 50.0, "50", "50 BPM", "B" },
    };
    for (const auto& c : cases)
    {
        EditorTestEnvironment fresh;
        QuillonPluginAudioProcessorEditor ed (fresh.processor);
        ed.getTempoEditor().setText (c.typed, false);
        ed.getKeyBox().setSelectedId (c.keyId, juce::dontSendNotification);
        ed.calculate();
        EXPECT_DOUBLE_EQ (fresh.processor.songInfo.tempo, c.tempo) << c.typed;
        EXPECT_EQ (ed.getTempoEditor().getText(), c.shown) << c.typed;
        EXPECT_EQ (ed.getSongBadge().getLine1(), c.badge1) << c.typed;
        EXPECT_EQ (ed.getSongBadge().getLine2(), c.badge2) << c.typed;
        EXPECT_EQ (ed.getSongBadge().getLine3(), "440 Hz") << c.typed;
    }
}

TEST_F (MainEditorFixture, UnusableTempoStopsTheCalculation)
{
    // Text that reads as zero or no number blocks calculate: nothing is stored, no report or file
    // appears, the page stays on song input and the whole field is left selected.
    for (const auto* typed : { "", ".", "0", ",", "0.0" })
    {
        EditorTestEnvironment fresh;
        QuillonPluginAudioProcessorEditor ed (fresh.processor);
        ed.getTempoEditor().setText (typed, false);
        ed.calculate();
        EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput) << typed;
        EXPECT_FALSE (fresh.processor.songInfo.isSet) << typed;
        EXPECT_TRUE (fresh.processor.reportText.isEmpty()) << typed;
        EXPECT_FALSE (getLastSongFile().exists()) << typed;
        EXPECT_EQ (ed.getTempoEditor().getText(), typed);
        EXPECT_EQ (ed.getTempoEditor().getHighlightedRegion(), juce::Range<int> (0, juce::String (typed).length()));
    }

    // A failed calculation after a good one leaves the earlier song and report alone.
    auto& ed = open();
    typeTempo ("100");
    ed.calculate();
    const auto report = env.processor.reportText;
    ed.editSong();
    typeTempo (".");
    ed.calculate();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput);
    EXPECT_EQ (env.processor.reportText, report);
    EXPECT_DOUBLE_EQ (loadLastSong().tempo, 100.0);
}

TEST_F (MainEditorFixture, ReturnInTheTempoFieldCalculates)
{
    auto& ed = open();
    typeTempo ("140");
    // keyPressed returns true, so the field itself takes the Return key.
    EXPECT_TRUE (ed.getTempoEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages();   // the field reports Return through a posted message
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
    EXPECT_DOUBLE_EQ (env.processor.songInfo.tempo, 140.0);
}

TEST_F (MainEditorFixture, BadgeClickShowsTheProcessorsSongNotWhatWasTyped)
{
    auto& ed = open();
    typeTempo ("133");
    ed.calculate();
    ed.editSong();
    typeTempo ("90");
    // Id 1 is C major by the root + 1 rule and 90 is typed, yet the badge click reloads 133 and Am
    // from the processor's stored song, where no key had been picked.
    ed.getKeyBox().setSelectedId (1, juce::dontSendNotification);
    ed.getBackButton().onClick();
    ed.getSongBadge().onClick();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput);
    EXPECT_EQ (tempoText(), "133");
    EXPECT_EQ (ed.getKeyBox().getText(), "Am");
}

TEST_F (MainEditorFixture, OpensOnTheResultsPageWhenTheProcessorHasAReport)
{
    // Root 4 with major true reads E; a stored song alone is enough to open on the results page.
    env.processor.setSongInfo ({ 128.0, 440, 4, true, true });
    auto& ed = open();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 612));
    EXPECT_EQ (ed.getReportText(), env.processor.reportText);
    EXPECT_EQ (badgeLines(), (std::vector<juce::String> { "128 BPM", "E", "440 Hz" }));
    EXPECT_FALSE (ed.getBackButton().isVisible());
}

TEST (DetectedKeyText, NamesTheKeyOnlyWithSignalAndEnoughFrames)
{
    // With signal and at least 54 frames, codes 0..11 name a major key on that root and 12..23 a
    // minor key on code − 12, so 21 is A Minor; below 54 frames the text is Analyzing... even for
    // code −1; without signal, or with a code outside 0..23, it is the dash.
    const struct { bool signal; int frames, code; const char* text; } cases[] = {
        { true, 54, 0, "C Major" }, { true, 54, 9, "A Major" }, { true, 60, 21, "A Minor" },
        { true, 54, 12, "C Minor" }, { true, 54, 23, "B Minor" }, { true, 54, 1, "C# Major" },
        { true, 53, 9, "Analyzing..." }, { true, 0, -1, "Analyzing..." },
        { true, 54, -1, "\xe2\x80\x93" }, { false, 54, 9, "\xe2\x80\x93" },
        // Codes the detector never writes name no key.
        { true, 54, 24, "\xe2\x80\x93" }, { true, 54, 1000, "\xe2\x80\x93" }, { true, 54, -7, "\xe2\x80\x93" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detectedKeyText (c.signal, c.frames, c.code), juce::String::fromUTF8 (c.text))
            << c.signal << " " << c.frames << " " << c.code;
}

TEST_F (MainEditorFixture, TimerShowsTheDetectedKeyOnTheSongPageOnly)
{
    auto& ed = open();
    auto& detector = env.processor.keyDetector;
    detector.signalPresent = true;
    detector.keyFrameCount = 54;
    detector.detectedKey = 21;
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), "A Minor");

    ed.setPage (EditorPage::results);
    // On the results page the tick leaves the label alone although the detected key changed to 0;
    // it shows C Major once the song page is back.
    detector.detectedKey = 0;
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), "A Minor");
    ed.setPage (EditorPage::songInput);
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), "C Major");
}

TEST_F (MainEditorFixture, ResetKeyFinderRestartsTheAnalysis)
{
    env.processor.prepareToPlay (48000.0, 512);
    auto& ed = open();
    playBlocks (20, 0.5f);   // more than one 8192-sample frame
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), "Analyzing...");

    // Reset shows the dash and sets detectedKey to −1 at once, while the frame count is cleared
    // only when the next block is processed.
    ed.getResetKeyFinderButton().onClick();
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), enDash);
    EXPECT_EQ (env.processor.keyDetector.detectedKey.load(), -1);

    playBlocks (1, 0.5f);   // the audio thread clears the analysis
    EXPECT_EQ (env.processor.keyDetector.keyFrameCount.load(), 0);
    playBlocks (20, 0.5f);
    ed.timerCallback();
    EXPECT_EQ (ed.getDetectedKeyLabel().getText(), "Analyzing...");
}

TEST_F (MainEditorFixture, PageChangeFlashFadesOnTheTimer)
{
    auto& ed = open();
    const auto ticksToFade = [&ed]
    {
        // The 100-tick cap ends the loop even if the flash never reaches 0, so a stuck fade fails
        // the count instead of hanging.
        int ticks = 0;
        while (ed.getPanelFlash() > 0.0f && ticks < 100)
        {
            ed.timerCallback();
            ++ticks;
        }
        return ticks;
    };

    ed.setPage (EditorPage::results);
    // The results page starts a flash of 0.2 that fades out in 4 ticks; the channel page starts
    // one of 0.6 that takes 11.
    EXPECT_FLOAT_EQ (ed.getPanelFlash(), 0.2f);
    EXPECT_EQ (ticksToFade(), 4);

    ed.setPage (EditorPage::channelDetail);
    EXPECT_FLOAT_EQ (ed.getPanelFlash(), 0.6f);
    EXPECT_EQ (ticksToFade(), 11);

    // The song page keeps whatever flash is left.
    ed.setPage (EditorPage::results);
    ed.setPage (EditorPage::songInput);
    EXPECT_FLOAT_EQ (ed.getPanelFlash(), 0.2f);
}

TEST_F (MainEditorFixture, HelpButtonOpensTheConfiguredManual)
{
    auto& ed = open();
    juce::StringArray opened;
    // The launcher hook records each URL instead of opening it, so the clicks can be counted.
    ed.manualLauncher = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };

    ed.manualAddress = "https://manual.example/quillon";
    ed.getHelpButton().onClick();
    ed.setPage (EditorPage::results);
    ed.getHelpButton().onClick();
    EXPECT_EQ (opened, juce::StringArray ("https://manual.example/quillon", "https://manual.example/quillon"));

    // With an empty address the click opens nothing, and the count stays at 2.
    ed.manualAddress = {};
    ed.getHelpButton().onClick();
    EXPECT_EQ (opened.size(), 2);
}

namespace
{
    // Builds a separate processor with a song at the given tempo, 440 tuning and root 2 major
    // (shown as D), selects the named section, and returns its saved state for restoring into
    // another processor.
    juce::MemoryBlock stateWithSong (double tempo, const juce::String& section)
    {
        EditorTestEnvironment other;
        other.processor.setSongInfo ({ tempo, 440, 2, true, true });
        roles::select (other.processor, section);
        return stateOf (other.processor);
    }
}

TEST_F (MainEditorFixture, OpeningFollowsTheProcessorsState)
{
    const struct { const char* section; EditorPage page; const char* panel; int width, height; } cases[] = {
        { "Vocal", EditorPage::channelDetail, "strip", 1130, 260 },
        { "Bass", EditorPage::channelDetail, "strip", 770, 260 },
        { "Vocal Room", EditorPage::channelDetail, "room", 760, 612 },   // a room keeps the results size
        { "Master", EditorPage::channelDetail, "master", 680, 590 },
        { "", EditorPage::results, "", 760, 612 },                      // a report without a role
        { "Nothing", EditorPage::results, "", 760, 612 },               // a name no section has
    };
    for (const auto& c : cases)
    {
        EditorTestEnvironment fresh;
        // A default SongInfo still counts as a report, so every case opens past the song page.
        fresh.processor.setSongInfo (SongInfo {});
        // Nothing names no section, so it is written into activeTrackType directly instead of
        // going through roles::select.
        if (juce::String (c.section) == "Nothing")
            fresh.processor.activeTrackType = "Nothing";
        else
            roles::select (fresh.processor, c.section);

        QuillonPluginAudioProcessorEditor ed (fresh.processor);
        EXPECT_EQ (ed.getCurrentPage(), c.page) << c.section;
        // The channel size comes once the constructor has returned.
        EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 612)) << c.section;
        ed.runQueuedChannelResize();
        EXPECT_EQ (ed.getBounds(), Rect (0, 0, c.width, c.height)) << c.section;

        const juce::String panel (c.panel);
        EXPECT_EQ (ed.getStripControls() != nullptr, panel == "strip") << c.section;
        EXPECT_EQ (ed.getRoomControls() != nullptr, panel == "room") << c.section;
        EXPECT_EQ (ed.getMasterControls() != nullptr, panel == "master") << c.section;
        if (panel.isNotEmpty())
        {
            ASSERT_NE (ed.getControlsPanel(), nullptr);
            EXPECT_TRUE (ed.getControlsPanel()->isVisible());
            EXPECT_EQ (ed.getDetailTitle().getText(), c.section);
            EXPECT_EQ (fresh.processor.activeTrackType, c.section);
            const auto inner = ed.getLocalBounds().reduced (20);
            // The controls panel fills the editor inset by 20 on each side, minus a further 42 at
            // the top: for Vocal at 1130 × 260 that is (20, 62, 1090, 178).
            EXPECT_EQ (ed.getControlsPanel()->getBounds(), inner.withTrimmedTop (42)) << c.section;
        }
    }

    // No report at all: the song page.
    EditorTestEnvironment fresh;
    // A selected section with no song opens the song page at 760 × 470 and builds no controls
    // panel.
    fresh.processor.activeTrackType = "Vocal";
    QuillonPluginAudioProcessorEditor ed (fresh.processor);
    ed.runQueuedChannelResize();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::songInput);
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 470));
    EXPECT_EQ (ed.getControlsPanel(), nullptr);
}

TEST_F (MainEditorFixture, QueuedResizeRunsOnlyForTheSectionStillShown)
{
    env.processor.setSongInfo (SongInfo {});
    roles::select (env.processor, "Vocal");
    {
        auto& ed = open();
        // Going back before the queued resize runs keeps the results page and its size.
        ed.goBack();
        ed.runQueuedChannelResize();
        EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
        EXPECT_EQ (ed.getBounds(), Rect (0, 0, 760, 612));
    }
    {
        auto& ed = open();
        // After switching to Master first, the final size is Master's 680 × 590.
        ed.selectChannelByName ("Master");
        ed.runQueuedChannelResize();
        EXPECT_EQ (ed.getBounds(), Rect (0, 0, 680, 590));
    }
    {
        // The editor is gone before its queued resize runs: nothing happens.
        open();
        editor.reset();
        dispatchPendingMessages();
    }
}

TEST_F (MainEditorFixture, PickingAChannelSelectsItsRoleAndPanel)
{
    auto& ed = open();
    ed.calculate();
    ed.getRoutingMap().onChannelPicked ("Vocal");
    EXPECT_EQ (env.processor.activeTrackKind, ActiveTrackKind::channelStrip);
    EXPECT_EQ (env.processor.activeStripIndex, 0);
    EXPECT_EQ (env.processor.activeTrackType, "Vocal");
    EXPECT_EQ (env.processor.parameters.state.getProperty ("activeTrackType").toString(), "Vocal");
    EXPECT_EQ (ed.getBounds(), Rect (0, 0, 1130, 260));
    auto* first = ed.getStripControls();
    ASSERT_NE (first, nullptr);
    // The marker property lets a rebuilt panel be told apart from this one.
    first->getProperties().set ("marked", true);

    // The same pick again builds a new panel.
    ed.goBack();
    // goBack leaves the old panel hidden.
    EXPECT_FALSE (first->isVisible());
    ed.getRoutingMap().onChannelPicked ("Vocal");
    ASSERT_NE (ed.getStripControls(), nullptr);
    EXPECT_FALSE (ed.getStripControls()->getProperties().contains ("marked"));
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::channelDetail);

    // Names that are no map node change nothing; rooms are not on the map.
    ed.getRoutingMap().onChannelPicked ("vocal");
    ed.getRoutingMap().onChannelPicked ("Nowhere");
    EXPECT_EQ (env.processor.activeTrackType, "Vocal");
    // The selected section stays at 0, Vocal's index.
    EXPECT_EQ (ed.getSelectedSection(), 0);

    // Calculating again re-applies the new report to the picked channel and shows the results.
    ed.editSong();
    ed.getTempoEditor().setText ("90", false);
    ed.calculate();
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::results);
    EXPECT_EQ (env.processor.activeTrackKind, ActiveTrackKind::channelStrip);
    // After recalculating, the calculatorRawText state property holds the new report.
    EXPECT_EQ (env.processor.parameters.state.getProperty ("calculatorRawText").toString(), env.processor.reportText);
}

TEST_F (MainEditorFixture, SwipeRightGoesBackFromTheChannelPageOnly)
{
    // From a press at (5, 300), a release 100 to the right with a vertical drift of 10 or −39 goes
    // back, while 80 to the right, a drift of 40 or a leftward move does not; the same swipe on
    // the results or song page changes nothing.
    const struct { float dx, dy; EditorPage from, to; } cases[] = {
        { 100, 10, EditorPage::channelDetail, EditorPage::results },
        { 100, -39, EditorPage::channelDetail, EditorPage::results },
        { 80, 0, EditorPage::channelDetail, EditorPage::channelDetail },
        { 100, 40, EditorPage::channelDetail, EditorPage::channelDetail },
        { -100, 0, EditorPage::channelDetail, EditorPage::channelDetail },
        { 100, 10, EditorPage::results, EditorPage::results },
        { 100, 10, EditorPage::songInput, EditorPage::songInput },
    };
    for (const auto& c : cases)
    {
        EditorTestEnvironment fresh;
        QuillonPluginAudioProcessorEditor ed (fresh.processor);
        ed.calculate();
        if (c.from == EditorPage::channelDetail)
            ed.selectChannelByName ("Master");
        else
            ed.setPage (c.from);

        const juce::Point<float> start (5.0f, 300.0f);
        const auto end = start + juce::Point<float> (c.dx, c.dy);
        // The press must reach the editor before the release; the final case shows that a release
        // alone does nothing, even with a 195-pixel move.
        ed.mouseDown (mouseEventAt (ed, start, start, false));
        ed.mouseUp (mouseEventAt (ed, end, start, true));
        EXPECT_EQ (ed.getCurrentPage(), c.to) << c.dx << " " << c.dy;
    }

    // A release without a press on the editor's surface is no swipe.
    EditorTestEnvironment fresh;
    QuillonPluginAudioProcessorEditor ed (fresh.processor);
    ed.calculate();
    ed.selectChannelByName ("Master");
    ed.mouseUp (mouseEventAt (ed, { 200, 300 }, { 5, 300 }, true));
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::channelDetail);
}

TEST_F (MainEditorFixture, HostRestoreWhileOpenIsNeverUndoneByAPick)
{
    auto& ed = open();
    typeTempo ("120");
    ed.calculate();
    const auto oldReport = env.processor.reportText;

    // The restored state comes from another processor with a 90 BPM song in D and no section, so
    // its report differs from the one just calculated.
    const auto restored = stateWithSong (90.0, "");
    restore (env.processor, restored);
    const auto newReport = env.processor.reportText;
    ASSERT_NE (newReport, oldReport);

    // The open results page shows the restored song on the next tick.
    ed.timerCallback();
    // One tick brings the restored 90 BPM and D onto the open results page.
    EXPECT_EQ (ed.getSongBadge().getLine1(), "90 BPM");
    EXPECT_EQ (ed.getSongBadge().getLine2(), "D");

    // Picking Bass afterwards keeps the restored report in the processor, the editor and the
    // stored state, rather than the report from before the restore.
    ed.getRoutingMap().onChannelPicked ("Bass");
    EXPECT_EQ (env.processor.reportText, newReport);
    EXPECT_EQ (ed.getReportText(), newReport);
    EXPECT_EQ (env.processor.parameters.state.getProperty ("calculatorRawText").toString(), newReport);
    EXPECT_EQ (env.processor.activeTrackType, "Bass");
}

TEST_F (MainEditorFixture, OpenStripPanelNeverActsOnAnotherStrip)
{
    env.processor.setSongInfo (SongInfo {});
    roles::select (env.processor, "Vocal");
    auto& ed = open();
    ed.runQueuedChannelResize();
    auto* panel = ed.getStripControls();
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getCutListenButton(), nullptr);

    // Restoring a state with Bass selected moves the active strip to Bass while the Vocal panel
    // stays open.
    restore (env.processor, stateWithSong (100.0, "Bass"));
    const auto bass = env.processor.findStripIndex ("Bass");
    ASSERT_EQ (env.processor.activeStripIndex, bass);

    ed.timerCallback();
    // The listen click on the open panel leaves listenBand at −2 on every strip, Bass included,
    // and the editor stays on the channel page.
    panel->getCutListenButton()->onClick();
    ed.timerCallback();
    for (const auto& strip : env.processor.channelStrips)
        EXPECT_EQ (strip->listenBand.load(), -2);
    EXPECT_EQ (env.processor.activeTrackType, "Bass");
    EXPECT_EQ (ed.getCurrentPage(), EditorPage::channelDetail);
}
