/*
 * Builds the plug-in window as three pages (song input, a results routing map and a per-channel
 * detail page) and switches between them through setPage. setPage sets which controls are visible,
 * gives the two fixed pages their size and calls resized to lay out the current page. Calculate
 * reads tempo, tuning and key, hands them to the processor, and keeps a copy of the processor's
 * report text and its parsed values. Picking a channel on the map applies that channel's section
 * of the report to the processor and builds one controls panel, for a strip, a room or the master.
 * On open the editor restores the processor's page and defers a channel's resize until the window
 * has a peer. A 750 ms timer fades the page flash, polls the key detector and refreshes the song
 * badge.
 */
#include "ui/QuillonPluginAudioProcessorEditor.h"

#include "core/LastSongFile.h"
#include "core/PluginProcessor.h"
#include "ui/ComicDrawing.h"
#include "ui/Doodles.h"
#include "ui/Mascot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#ifndef QUILLON_MANUAL_URL
 #define QUILLON_MANUAL_URL ""
#endif

namespace
{
    // U+2013, the en dash shown when there is no key.
    const juce::String noKeyText = juce::String::fromUTF8 ("\xe2\x80\x93");

    // The song page and the results page always use these sizes. The channel page is sized per
    // channel in resizeForChannel.
    constexpr int designWidth = 760;
    constexpr int songPageHeight = 470;
    constexpr int resultsPageHeight = 612;

    // Frames with signal the detector needs before it names a key.
    constexpr int framesBeforeKey = 54;

    // Starting strength of the yellow overlay painted when a page opens; the timer lowers it by
    // flashStepPerTick each 750 ms tick. The channel flash lasts about ten ticks, the results
    // flash about four.
    constexpr float channelPageFlash = 0.6f;
    constexpr float resultsPageFlash = 0.2f;
    constexpr float flashStepPerTick = 0.06f;

    // A right swipe must travel more than 80 px horizontally while drifting less than 40 px
    // vertically.
    constexpr float swipeMinimumTravel = 80.0f;
    constexpr float swipeMaximumDrift = 40.0f;

    const juce::Colour amber (0xffffc800);

    double readTempoText (const juce::TextEditor& editor)
    {
        // Accepts a comma as the decimal mark, so "92,5" reads as 92.5; text that does not parse
        // yields 0, which callers reject as non-positive.
        return editor.getText().replace (",", ".").getDoubleValue();
    }

    double roundToTenth (double value)
    {
        // 121.26 becomes 121.3, which formatTempoValue then shows with one decimal.
        return std::round (value * 10.0) / 10.0;
    }

    void styleButton (juce::TextButton& button, const juce::String& id, juce::Colour colour)
    {
        // The component ID also selects a knob colour in the look-and-feel; for buttons it only
        // names the role.
        button.setComponentID (id);
        button.setColour (juce::TextButton::buttonColourId, colour);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    }
}

juce::String formatTempoValue (double value)
{
    // Whole tempos drop the decimals: 120.0 shows as "120", while 120.5 shows as "120.5".
    if (std::fmod (value, 1.0) == 0.0)
        return juce::String ((int) value);
    return juce::String (value, 1);
}

juce::String detectedKeyText (bool signalPresent, int keyFrameCount, int detectedKey)
{
    // Checks run in order: no signal, then too few frames, then an out-of-range code. With no
    // signal the dash shows even if a key was found before.
    if (! signalPresent)
        return noKeyText;
    if (keyFrameCount < framesBeforeKey)
        return "Analyzing...";
    // Codes outside the detector's range name no key rather than read past the names.
    if (detectedKey < 0 || detectedKey > 23)
        return noKeyText;
    // Codes 0 to 11 are major and 12 to 23 are minor, sharing roots by modulo 12: code 14 gives
    // root 2, "Minor".
    const auto major = detectedKey < 12;
    return juce::String (keyDisplayName (detectedKey % 12, true)) + (major ? " Major" : " Minor");
}

QuillonPluginAudioProcessorEditor::QuillonPluginAudioProcessorEditor (QuillonPluginAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      manualAddress (QUILLON_MANUAL_URL),
      manualLauncher ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      audioProcessor (processorToEdit)
{
    // Every child created below inherits this look-and-feel unless it sets its own.
    setLookAndFeel (&uiLookAndFeel);

    addAndMakeVisible (helpButton);
    styleButton (helpButton, "help", amber);
    helpButton.onClick = [this] { openManual(); };

    // Must run before restoreFromProcessor, which matches the processor's active track against
    // these section names.
    resultSections = buildResultSections();

    keyFinderHint.setText ("Don't know the key? Play your chorus on bass or vocal.", juce::dontSendNotification);
    // The hint and detected-key labels are never shown as components; paintKeyFinder draws their
    // text inside the key finder strip.
    addChildComponent (keyFinderHint);
    detectedKeyLabel.setText (noKeyText, juce::dontSendNotification);
    addChildComponent (detectedKeyLabel);

    styleButton (resetKeyFinderButton, "reset", amber);
    resetKeyFinderButton.onClick = [this] { resetKeyFinder(); };
    addChildComponent (resetKeyFinderButton);

    // At most six characters, digits and either decimal mark, so typed text is always a short
    // number.
    tempoEditor.setInputRestrictions (6, "0123456789.,");
    tempoEditor.setJustification (juce::Justification::centred);
    tempoEditor.setFont (makeDisplayFont (34.0f, 0.0f));
    tempoEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    tempoEditor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    tempoEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    tempoEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    tempoEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffffc925));
    tempoEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    tempoEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    tempoEditor.setSelectAllWhenFocused (true);
    // Return runs the full calculation, while losing focus only tidies the typed tempo.
    tempoEditor.onReturnKey = [this] { calculate(); };
    tempoEditor.onFocusLost = [this] { normaliseTempoText(); };
    addChildComponent (tempoEditor);

    const auto setUpStep = [this] (juce::TextButton& button, juce::Colour colour, const juce::String& tip, double step)
    {
        styleButton (button, "step", colour);
        button.setTooltip (tip);
        // Holding a step button repeats: the first repeat after 450 ms, then every 70 ms.
        button.setRepeatSpeed (450, 70, -1);
        button.onClick = [this, step] { stepTempo (step); };
        addChildComponent (button);
    };
    setUpStep (tempoDownButton, juce::Colour (0xff2f8fd3), "Tempo -1", -1.0);
    setUpStep (tempoUpButton, amber, "Tempo +1", 1.0);

    tuningBox.addItem ("Modern 440Hz", 1);
    tuningBox.addItem ("Classical 432Hz", 2);
    styleComboBox (tuningBox);

    keyBox.addSectionHeading ("Major");
    // Item IDs encode the key: major roots use 1 to 12 and minor roots 101 to 112, which
    // readSongInputs and showSongInputs decode and encode.
    for (int i = 0; i < 12; ++i)
        keyBox.addItem (juce::String (keyDisplayName (i, true)), i + 1);
    keyBox.addSectionHeading ("Minor");
    for (int i = 0; i < 12; ++i)
        keyBox.addItem (juce::String (keyDisplayName (i, false)), i + 101);
    styleComboBox (keyBox);

    // Popup colours are set on the shared look-and-feel, so both combo boxes' menus use them.
    uiLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    uiLookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    uiLookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff009ade));
    uiLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffffc925));
    uiLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);

    styleButton (calculateButton, "cta", amber);
    calculateButton.onClick = [this] { calculate(); };
    addChildComponent (calculateButton);

    // The map reports a picked channel by name; selectChannelByName finds the matching result
    // section.
    routingMap = std::make_unique<RoutingMapComponent>();
    routingMap->onChannelPicked = [this] (const juce::String& name) { selectChannelByName (name); };
    addChildComponent (*routingMap);

    songBadge.onClick = [this] { editSong(); };
    addChildComponent (songBadge);

    detailTitle.setJustificationType (juce::Justification::centred);
    detailTitle.setColour (juce::Label::textColourId, juce::Colours::white);
    addChildComponent (detailTitle);

    styleButton (backButton, "mini", amber);
    backButton.onClick = [this] { goBack(); };
    addChildComponent (backButton);

    // The processor's song, else the last calculated one, else the defaults (120, 440 Hz, A minor).
    auto shown = SongInfo {};
    // loadLastSong only runs when the processor has no song set.
    if (audioProcessor.songInfo.isSet)
        shown = audioProcessor.songInfo;
    else if (const auto last = loadLastSong(); last.isSet)
        shown = last;
    showSongInputs (shown);
    updateSongBadge();

    // May open a channel page and queue a deferred resize; it also fixes currentPage, which the
    // setSize below depends on.
    restoreFromProcessor();

    // A channel page opens at the results size; its own size follows from the queued resize,
    // once the editor is on screen.
    setSize (designWidth, currentPage == EditorPage::songInput ? songPageHeight : resultsPageHeight);

    // Drives the flash fade, the key finder text and the badge refresh.
    startTimer (750);
}

QuillonPluginAudioProcessorEditor::~QuillonPluginAudioProcessorEditor()
{
    // Stops the timer and any queued async update before the members they touch are destroyed.
    stopTimer();
    cancelPendingUpdate();
    // Detaches the look-and-feel before the uiLookAndFeel member it points to is destroyed.
    setLookAndFeel (nullptr);
}

void QuillonPluginAudioProcessorEditor::styleComboBox (juce::ComboBox& box)
{
    // Every combo box shares one component ID and draws transparent, so only the comic panels
    // painted behind them show.
    box.setComponentID ("field");
    box.setJustificationType (juce::Justification::centredLeft);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    addChildComponent (box);
}

juce::Component* QuillonPluginAudioProcessorEditor::getControlsPanel() const noexcept
{
    // selectChannel resets all three panels before creating one, so at most one is set and the
    // order here only picks which to check first.
    if (stripControls != nullptr)
        return stripControls.get();
    if (roomControls != nullptr)
        return roomControls.get();
    if (masterControls != nullptr)
        return masterControls.get();
    return nullptr;
}

//==============================================================================
// Pages and layout

void QuillonPluginAudioProcessorEditor::setPage (EditorPage page)
{
    // For the channel page the size is left alone; selectChannel calls resizeForChannel right
    // after this.
    currentPage = page;

    if (page == EditorPage::channelDetail)
        panelFlash = channelPageFlash;
    else if (page == EditorPage::results)
    {
        panelFlash = resultsPageFlash;
        setSize (designWidth, resultsPageHeight);
    }
    else
        setSize (designWidth, songPageHeight);

    helpButton.setVisible (true);
    keyFinderHint.setVisible (false);
    detectedKeyLabel.setVisible (false);

    const auto onSongPage = page == EditorPage::songInput;
    // Song-input controls show only on the song page.
    for (auto* c : std::initializer_list<juce::Component*> { &resetKeyFinderButton, &tempoDownButton, &tempoUpButton,
                                                             &tempoEditor, &tuningBox, &keyBox, &calculateButton })
        c->setVisible (onSongPage);

    if (page == EditorPage::results)
        updateSongBadge();
    songBadge.setVisible (page == EditorPage::results);
    routingMap->setVisible (page == EditorPage::results);

    detailTitle.setVisible (page == EditorPage::channelDetail);

    // On the song page, Back appears only once the processor has a report, since only then is
    // there a results page to return to.
    backButton.setVisible (page == EditorPage::channelDetail
                           || (onSongPage && audioProcessor.reportText.isNotEmpty()));

    // Leaving the channel page hides its panel but keeps it, so the next selectChannel replaces
    // it.
    if (page != EditorPage::channelDetail)
        if (auto* panel = getControlsPanel())
            panel->setVisible (false);

    // Called even when the size did not change, so the new page is always laid out.
    resized();
}

void QuillonPluginAudioProcessorEditor::resizeForChannel (int sectionIndex)
{
    // Out-of-range indexes are ignored, leaving the size unchanged.
    if (sectionIndex < 0 || (size_t) sectionIndex >= resultSections.size())
        return;

    if (resultSections[(size_t) sectionIndex].name == "Master")
    {
        setSize (680, 590);
        return;
    }

    // Strip descriptors are indexed by the same position as result sections; a section past their
    // end is treated as a room.
    const auto& descriptors = audioProcessor.channelDescriptors;
    if ((size_t) sectionIndex >= descriptors.size())
        return; // a room keeps the current size

    const auto& d = descriptors[(size_t) sectionIndex];
    // One column per boost band, plus one each for the cut group, compressor, de-esser, the
    // combined sub/snap/tube/air group, the snare, bass and melody-bus extras, delay or ping-pong,
    // and room. For example, three boost bands with cuts, a compressor and the "snare" key give 6
    // columns: 120 * 6 + 50 = 770 px wide.
    const auto columns = (int) d.boostBands.size()
                       + (d.cutBands.empty() ? 0 : 1)
                       + (d.hasCompressor ? 1 : 0)
                       + (d.hasDeEsser ? 1 : 0)
                       + ((d.hasSub || d.hasSnap || d.hasTube || d.hasAir) ? 1 : 0)
                       + (d.key == "snare" ? 1 : 0)
                       + (d.key == "bass" ? 1 : 0)
                       + (d.key == "melodyBus" ? 1 : 0)
                       + ((d.hasDelay || d.hasPingPong) ? 1 : 0)
                       + (d.hasRoom ? 1 : 0);
    const auto columnWidth = d.key == "melodyBus" ? 130 : 120;
    // Never narrower than 300 px; a channel with no columns still gets a 300x260 window.
    setSize (std::max (300, columnWidth * columns + 50), 260);
}

juce::Rectangle<int> QuillonPluginAudioProcessorEditor::getPanelArea() const
{
    return { 10, 10, std::max (0, getWidth() - 20), std::max (0, getHeight() - 20) };
}

void QuillonPluginAudioProcessorEditor::resized()
{
    switch (currentPage)
    {
        // Each page lays out only its own children; controls of other pages keep stale bounds but
        // are hidden by setPage.
        case EditorPage::songInput:     layoutSongPage(); break;
        case EditorPage::results:       layoutResultsPage(); break;
        case EditorPage::channelDetail: layoutChannelPage(); break;
    }
}

void QuillonPluginAudioProcessorEditor::layoutSongPage()
{
    // At the design width of 760: d = 702, e = round(686 * 0.382) = 262, f = 307, g = 424. The
    // left column holds the bubble and mascot; the right column starts at f and is g wide.
    const auto d = std::max (0, getWidth() - 58);
    const auto e = juce::roundToInt ((float) (d - 16) * 0.382f);
    const auto f = e + 45;
    const auto g = d - e - 16;

    backButton.setBounds (29, 29, 84, 34);
    // Back and help are brought to the front so they stay clickable above the field controls.
    backButton.toFront (false);
    helpButton.setBounds (d - 5, 28, 34, 34);
    helpButton.toFront (false);

    // These rectangles are only stored here; paint draws the bubble, mascot, captions and field
    // panels from them.
    bubbleArea = { 29, 67, e, 80 };
    mascotArea = { 67, 137, 184, 184 };
    fieldCaptions = { juce::Rectangle<int> { f, 75, g, 18 }, { f, 167, g, 18 }, { f, 245, g, 18 } };
    fieldPanels = { juce::Rectangle<int> { f, 98, g, 64 }, { f, 190, g, 50 }, { f, 268, g, 50 } };

    // The down button sits 10 px into the right column and the up button 10 px from its right
    // edge, with the editor between them (at 760 wide: x 365, 308 wide).
    tempoDownButton.setBounds (e + 55, 109, 42, 42);
    tempoUpButton.setBounds (f + g - 52, 109, 42, 42);
    tempoEditor.setBounds (f + 58, 104, std::max (0, g - 116), 52);
    tuningBox.setBounds (f + 2, 192, std::max (0, g - 4), 46);
    keyBox.setBounds (f + 2, 270, std::max (0, g - 4), 46);

    keyFinderArea = { 29, 327, d, 40 };
    const auto t = std::max (0, d - 28);
    // Places the reset button near the strip's right edge; with d = 702, t = 674 and x = 653. For
    // a very narrow strip the min keeps it from moving left of the strip's inner edge.
    resetKeyFinderButton.setBounds (43 + t - std::min (t, 64), 335, 62, 26);
    calculateButton.setBounds (29, 375, d, 66);
}

void QuillonPluginAudioProcessorEditor::layoutResultsPage()
{
    // The routing map fills the window less a 13 px margin, so at 760x612 it is 734x586.
    const auto a = std::max (0, getWidth() - 26);
    const auto b = std::max (0, getHeight() - 26);

    routingMap->setBounds (13, 13, a, b);
    helpButton.setBounds (a - 37, 24, 34, 34);
    helpButton.toFront (false);
    // The song badge sits at a fixed spot over the map and is raised above it so it takes clicks.
    songBadge.setBounds (29, 344, 115, 109);
    songBadge.toFront (false);
}

void QuillonPluginAudioProcessorEditor::layoutChannelPage()
{
    const auto iw = std::max (0, getWidth() - 40);
    const auto ih = std::max (0, getHeight() - 40);
    // The title row is 34 px high, or less on a short window; by centres the 28 px buttons in it
    // (20 + 3 = 23).
    const auto th = std::min (ih, 34);
    const auto by = 20 + (th - 28) / 2;
    // Up to 8 px between title and panel; the panel gets the rest of the inner height.
    const auto gap = std::min (ih - th, 8);

    backButton.setBounds (20, by, 66, 28);
    helpButton.setBounds (iw - 12, by, 28, 28);
    helpButton.toFront (false);
    detailTitle.setBounds (20, 20, iw, th);

    if (auto* panel = getControlsPanel())
        panel->setBounds (20, 20 + th + gap, iw, ih - th - gap);
}

//==============================================================================
// Song input and calculation

void QuillonPluginAudioProcessorEditor::normaliseTempoText()
{
    const auto value = readTempoText (tempoEditor);
    // Leaves the text untouched when it is empty, zero, negative or unparsable (the negated test
    // also rejects NaN).
    if (! (value > 0.0))
        return;
    tempoEditor.setText (formatTempoValue (roundToTenth (clampTempo (value))), false);
}

void QuillonPluginAudioProcessorEditor::stepTempo (double step)
{
    const auto typed = readTempoText (tempoEditor);
    // An unusable typed value steps from 120, so pressing up on an empty field gives 121.
    auto value = (typed > 0.0 ? typed : 120.0) + step;
    // Clamped to 50 to 180: stepping up from 180 stays at 180.
    value = std::isfinite (value) ? std::max (50.0, std::min (180.0, value)) : 120.0;
    tempoEditor.setText (formatTempoValue (roundToTenth (value)), false);
}

bool QuillonPluginAudioProcessorEditor::readSongInputs (SongInfo& out)
{
    const auto tempo = readTempoText (tempoEditor);
    // Invalid tempo blocks the calculation and selects the field so the user can retype it.
    if (! (tempo > 0.0))
    {
        tempoEditor.grabKeyboardFocus();
        tempoEditor.selectAll();
        return false;
    }

    SongInfo song;
    song.tempo = tempo;
    // Only ID 2 means 432 Hz; no selection falls back to 440.
    song.tuning = tuningBox.getSelectedId() == 2 ? 432 : 440;
    const auto keyId = keyBox.getSelectedId();
    // IDs 1 to 99 are major. ID 104 gives root 3 minor; no selection (ID 0) falls back to root 9,
    // minor.
    song.major = keyId >= 1 && keyId <= 99;
    song.keyRoot = keyId <= 0 ? 9 : (keyId % 100) - 1;
    out = song.normalise();
    // isSet is forced after normalise, so even a normalised copy counts as a set song.
    out.isSet = true;
    return true;
}

void QuillonPluginAudioProcessorEditor::showSongInputs (const SongInfo& song)
{
    const auto s = song.normalise();
    tempoEditor.setText (formatTempoValue (s.tempo), false);
    tuningBox.setSelectedId (s.tuning == 432 ? 2 : 1, juce::dontSendNotification);
    // Inverse of the decoding in readSongInputs: root 3 minor selects ID 104.
    keyBox.setSelectedId (s.keyRoot + 1 + (s.major ? 0 : 100), juce::dontSendNotification);
}

void QuillonPluginAudioProcessorEditor::calculate()
{
    SongInfo song;
    if (! readSongInputs (song))
        return;

    // The processor builds a new report from the song; the editor then copies it and its parsed
    // values for channel selection.
    audioProcessor.setSongInfoAndApply (song);
    // Shows the values back as normalised, so the fields match what the processor got.
    showSongInputs (song);
    reportText = audioProcessor.reportText;
    reportValues = parseKeyValueLines (reportText);
    setPage (EditorPage::results);
}

namespace
{
    std::array<juce::String, 3> badgeLinesFor (const SongInfo& song)
    {
        // An unset song shows a single "Not set" line and two empty ones.
        if (! song.isSet)
            return { "Not set", {}, {} };
        return { formatTempoValue (song.tempo) + " BPM", juce::String (keyDisplayName (song.keyRoot, song.major)),
                 juce::String (song.tuning) + " Hz" };
    }
}

void QuillonPluginAudioProcessorEditor::updateSongBadge()
{
    const auto lines = badgeLinesFor (audioProcessor.songInfo);
    songBadge.setLines (lines[0], lines[1], lines[2]);
}

void QuillonPluginAudioProcessorEditor::refreshSongBadge()
{
    const auto lines = badgeLinesFor (audioProcessor.songInfo);
    // Sets the lines only when one differs, so the 750 ms timer does not rewrite an unchanged
    // badge.
    if (lines[0] != songBadge.getLine1() || lines[1] != songBadge.getLine2() || lines[2] != songBadge.getLine3())
        songBadge.setLines (lines[0], lines[1], lines[2]);
}

void QuillonPluginAudioProcessorEditor::openManual()
{
    // A build without an address has no manual to open.
    if (manualAddress.isNotEmpty() && manualLauncher != nullptr)
        manualLauncher (juce::URL (manualAddress));
}

void QuillonPluginAudioProcessorEditor::resetKeyFinder()
{
    // Only requests the reset; the detector acts on it, and the timer picks up the cleared state
    // on a later tick.
    audioProcessor.keyDetector.requestReset();
}

//==============================================================================
// Channel selection, navigation and restore

void QuillonPluginAudioProcessorEditor::selectChannel (int sectionIndex)
{
    // The host may have restored another report since this copy was taken; applying the old
    // one would also write it back into the restored state.
    if (audioProcessor.reportText != reportText)
    {
        reportText = audioProcessor.reportText;
        reportValues = parseKeyValueLines (reportText);
    }

    // Callers pass an index found in resultSections; it is used without a range check.
    selectedSection = sectionIndex;
    const auto& section = resultSections[(size_t) sectionIndex];
    detailTitle.setText (section.name, juce::dontSendNotification);

    // Destroys the previous panel whichever kind it was, so exactly one new panel exists
    // afterwards.
    stripControls.reset();
    roomControls.reset();
    masterControls.reset();

    // Strips are checked before rooms; a name matching neither is treated as the master.
    const auto strip = audioProcessor.findStripIndex (section.name);
    const auto room = audioProcessor.findRoomIndex (section.name);
    if (strip >= 0)
    {
        // Selects the strip first so the settings that follow apply to it; the report's room
        // values are applied alongside the strip's own section.
        audioProcessor.selectStrip (strip);
        audioProcessor.applyStripSettings (sectionValues (reportValues, section));
        audioProcessor.applyStripRoomSettings (reportValues);
        stripControls = std::make_unique<ChannelStripControlsComponent> (
            audioProcessor, audioProcessor.channelDescriptors[(size_t) strip], strip);
        addAndMakeVisible (*stripControls);
    }
    else if (room >= 0)
    {
        audioProcessor.selectRoom (room);
        audioProcessor.applyRoomSettings (sectionValues (reportValues, section));
        roomControls = std::make_unique<RoomControlsComponent> (audioProcessor,
                                                                audioProcessor.roomDescriptors[(size_t) room]);
        addAndMakeVisible (*roomControls);
    }
    else
    {
        audioProcessor.selectMaster();
        audioProcessor.applyMasterSettings (sectionValues (reportValues, section));
        masterControls = std::make_unique<MasterControlsComponent> (audioProcessor);
        addAndMakeVisible (*masterControls);
    }

    // Stores the report and section in the processor, which restoreFromProcessor reads back as
    // reportText and activeTrackType when the editor reopens.
    audioProcessor.setReportSelection (reportText, section);
    // setPage lays out at the old size; resizeForChannel then sets the channel size, which lays
    // the page out again.
    setPage (EditorPage::channelDetail);
    resizeForChannel (sectionIndex);
}

void QuillonPluginAudioProcessorEditor::selectChannelByName (const juce::String& name)
{
    // The first section with this name wins; an unknown name does nothing.
    for (size_t i = 0; i < resultSections.size(); ++i)
    {
        if (resultSections[i].name == name)
        {
            selectChannel ((int) i);
            return;
        }
    }
}

void QuillonPluginAudioProcessorEditor::goBack()
{
    setPage (EditorPage::results);
}

void QuillonPluginAudioProcessorEditor::editSong()
{
    // An unset song keeps whatever the fields already show.
    if (audioProcessor.songInfo.isSet)
        showSongInputs (audioProcessor.songInfo);
    setPage (EditorPage::songInput);
}

void QuillonPluginAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Each press arms a swipe; the release decides whether it counts.
    swipeStart = event.position;
    swipeArmed = true;
}

void QuillonPluginAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    if (! swipeArmed)
        return;
    swipeArmed = false;

    const auto travel = event.position - swipeStart;
    // From a press at (100, 100) to a release at (200, 120), travel is (100, 20), so the channel
    // page returns to results.
    if (travel.x > swipeMinimumTravel && std::abs (travel.y) < swipeMaximumDrift
        && currentPage == EditorPage::channelDetail)
        setPage (EditorPage::results);
}

void QuillonPluginAudioProcessorEditor::restoreFromProcessor()
{
    // Both values are copied before selectChannel runs, since it writes them back into the
    // processor.
    const auto name = audioProcessor.activeTrackType;
    const auto report = audioProcessor.reportText;
    // With no report there is no results page yet, so the editor opens on song input.
    if (report.isEmpty())
    {
        setPage (EditorPage::songInput);
        return;
    }

    reportText = report;
    reportValues = parseKeyValueLines (reportText);

    for (size_t i = 0; i < resultSections.size(); ++i)
    {
        if (resultSections[i].name == name)
        {
            selectChannel ((int) i);
            // The resize is queued because the constructor's setSize that follows would undo one
            // made now.
            queuedChannelResize = (int) i;
            triggerAsyncUpdate();
            return;
        }
    }

    // A report whose active track names no section opens the results map.
    setPage (EditorPage::results);
}

void QuillonPluginAudioProcessorEditor::runQueuedChannelResize()
{
    // Cancels a second queued update so the resize runs once.
    cancelPendingUpdate();
    // Clears the queue to -1, so a later parentHierarchyChanged does not queue it again.
    const auto section = std::exchange (queuedChannelResize, -1);
    // Skipped if the user has left the page or picked another channel since the resize was queued.
    if (currentPage == EditorPage::channelDetail && selectedSection == section)
        resizeForChannel (section);
}

// Until a VST3 host on Linux attaches the editor's window, the plug-in's messages are served by
// a thread of its own, and a resize from there would reach into the host's window behind the
// host's back. So the queued resize waits until the editor is on screen: the host attaching the
// window gives it a peer, and parentHierarchyChanged queues the resize again on the host's loop.
void QuillonPluginAudioProcessorEditor::handleAsyncUpdate()
{
    // Without a peer the queue stays set, so parentHierarchyChanged can trigger it again once the
    // window exists.
    if (getPeer() != nullptr)
        runQueuedChannelResize();
}

void QuillonPluginAudioProcessorEditor::parentHierarchyChanged()
{
    // Only acts while a resize is still queued.
    if (queuedChannelResize >= 0 && getPeer() != nullptr)
        triggerAsyncUpdate();
}

void QuillonPluginAudioProcessorEditor::timerCallback()
{
    // Polled every tick, so the button follows processor state that changes without an editor
    // call.
    if (stripControls != nullptr)
        stripControls->updateCompRiderButton();

    if (panelFlash > 0.0f)
    {
        // Clamped at zero so the next tick stops repainting.
        panelFlash = std::max (0.0f, panelFlash - flashStepPerTick);
        repaint();
    }

    // The detector values are read only while the song page is showing; only the key finder strip
    // is repainted when the text changes.
    if (currentPage == EditorPage::songInput)
    {
        const auto& detector = audioProcessor.keyDetector;
        const auto signal = detector.signalPresent.load();
        const auto frames = detector.keyFrameCount.load();
        const auto key = detector.detectedKey.load();
        const auto text = detectedKeyText (signal, frames, key);
        if (text != detectedKeyLabel.getText())
        {
            detectedKeyLabel.setText (text, juce::dontSendNotification);
            repaint (keyFinderArea);
        }
    }

    // A host restore can change the song under an open results page.
    if (currentPage == EditorPage::results)
        refreshSongBadge();
}

//==============================================================================
// Painting

void QuillonPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0d1a));

    // The panel sits 10 px inside the window on every page.
    const auto frame = getPanelArea().toFloat();
    constexpr float corner = 14.0f;

    switch (currentPage)
    {
        case EditorPage::songInput:
            // Song and results pages draw a hero panel with different parameters; the channel page
            // draws its own gradient below.
            drawHeroPanel (g, frame, 0.28f, 0.54f, 1, 0.75f);
            break;
        case EditorPage::results:
            drawHeroPanel (g, frame, 0.5f, 0.5f, 2, 0.4f);
            break;
        case EditorPage::channelDetail:
        {
            {
                // The saved state limits the rounded clip to the fill and doodles, so the outline
                // after it is not clipped.
                juce::Graphics::ScopedSaveState state (g);
                juce::Path clip;
                clip.addRoundedRectangle (frame, corner);
                g.reduceClipRegion (clip);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0e2448), frame.getX(), frame.getY(),
                                                         juce::Colour (0xff183868), frame.getRight(), frame.getBottom(),
                                                         false));
                g.fillRect (frame);
                // Picks one of five doodle patterns, 11 to 15, by section: section 7 gives 13. A
                // negative section uses 0.
                drawDoodleBackground (g, frame, std::max (selectedSection, 0) % 5 + 11, 0.55f);
            }
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (frame, corner, 3.0f);
            break;
        }
    }

    if (panelFlash > 0.001f)
    {
        // A flash of 0.6 paints at alpha 0.15 and fades with each timer tick.
        g.setColour (juce::Colour (0xffffc925).withAlpha (0.25f * panelFlash));
        g.fillRoundedRectangle (frame, corner);
    }

    // Everything after this belongs to the song page only.
    if (currentPage != EditorPage::songInput)
        return;

    drawSpeechBubble (g, bubbleArea, "Hey, I'm Quillon!", "We're going to be great\nfriends in the mix!",
                      14.5f, 14.0f, 46);
    drawMascotAvatar (g, mascotArea.toFloat(), 4.0f, 5.0f);
    for (const auto& panel : fieldPanels)
        drawComicPanel (g, panel);

    // The captions line up with fieldCaptions by index: tempo, tuning, key.
    const char* const captions[] = { "TEMPO", "TUNING", "KEY" };
    for (size_t i = 0; i < fieldCaptions.size(); ++i)
        drawOutlinedText (g, captions[i], fieldCaptions[i], makeDisplayFont (14.0f, 0.14f), juce::Colours::white, 1,
                          juce::Justification::centredLeft, true);

    paintKeyFinder (g);
}

void QuillonPluginAudioProcessorEditor::paintKeyFinder (juce::Graphics& g) const
{
    // Lays out three columns across the strip. At w = 702: inner = 674, title 108, hint 416 and
    // key 150 wide.
    const auto k = keyFinderArea;
    const auto x = k.getX(), y = k.getY(), w = k.getWidth(), h = k.getHeight();

    g.setColour (juce::Colour (0xb30a1628));
    g.fillRoundedRectangle (k.toFloat(), 12.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle ((float) x + 1.5f, (float) y + 1.5f, (float) std::max (0, w - 3), (float) std::max (0, h - 3),
                            10.5f, 3.0f);

    const auto inner = std::max (0, w - 28);
    const auto titleWidth = std::min (inner, 108);
    const auto rest = inner - titleWidth;
    const auto keyWidth = std::min (rest, 150);
    const auto rowHeight = std::max (0, h);
    const auto titleX = x + 14;
    const auto hintX = titleX + titleWidth;
    // The key column sits at the right end of the inner width, after the hint.
    const auto keyX = hintX + rest - keyWidth;

    g.setFont (makeDisplayFont (11.0f, 0.14f));
    g.setColour (amber);
    g.drawText ("KEY FINDER", juce::Rectangle<float> ((float) titleX, (float) y, (float) titleWidth, (float) rowHeight),
                juce::Justification::centredLeft, true);

    g.setFont (makePlainFont (12.0f));
    g.setColour (juce::Colours::white);
    // Hint text is fitted onto one line with no squashing, so a long hint is cut short rather than
    // narrowed.
    g.drawFittedText (keyFinderHint.getText(), { hintX, y, rest - keyWidth, rowHeight },
                      juce::Justification::centredLeft, 1, 1.0f);

    g.setFont (makeDisplayFont (15.0f, 0.0f));
    // The key text is capped at 88 px wide and right-justified within that width, starting at the
    // key column's left edge.
    g.drawText (detectedKeyLabel.getText(),
                juce::Rectangle<float> ((float) keyX, (float) y, (float) std::min (keyWidth, 88), (float) rowHeight),
                juce::Justification::centredRight, true);
}
