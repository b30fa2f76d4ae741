#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"
#include "core/SongInfo.h"
#include "ui/ChannelStripControlsComponent.h"
#include "ui/MasterControlsComponent.h"
#include "ui/RoomControlsComponent.h"
#include "ui/RoutingMapComponent.h"
#include "ui/SongBadge.h"
#include "ui/UiLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QuillonPluginAudioProcessor;

enum class EditorPage : int
{
    songInput = 1,      // 760 x 470
    results = 2,        // 760 x 612
    channelDetail = 3   // size by section
};

// A tempo as the field shows it: "120" for a whole number, else one decimal ("120.5").
juce::String formatTempoValue (double value);

// The key finder's text for one reading of the detector: "–" without signal or key,
// "Analyzing..." until enough frames were heard, else "A Minor", "C Major", ...
juce::String detectedKeyText (bool signalPresent, int keyFrameCount, int detectedKey);

// The whole user interface in design pixels (760 wide, height by page); QuillonScalableEditor
// shows it zoomed. Three pages: the song inputs, the results with the song badge and the
// routing map, and the picked channel's controls. Message thread only: it reads the processor
// through its members and atomics and changes the audio only through its operations.
class QuillonPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          private juce::Timer,
                                          private juce::AsyncUpdater
{
public:
    explicit QuillonPluginAudioProcessorEditor (QuillonPluginAudioProcessor& processor);
    ~QuillonPluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // Pages and layout.
    void setPage (EditorPage page);
    void resizeForChannel (int sectionIndex);
    juce::Rectangle<int> getPanelArea() const;

    // Song input and calculation.
    void normaliseTempoText();
    void stepTempo (double step);
    bool readSongInputs (SongInfo& out);
    void showSongInputs (const SongInfo& song);
    void calculate();
    void updateSongBadge();
    void openManual();
    void resetKeyFinder();

    // Channel selection, navigation and restore.
    void selectChannel (int sectionIndex);
    void selectChannelByName (const juce::String& name);
    void goBack();
    void editSong();
    void restoreFromProcessor();

    // Every 750 ms: keeps the strip panel in line with its strip, fades the page-change flash,
    // refreshes the key finder's text and shows a song the host restored on the badge.
    void timerCallback() override;

    // Runs the channel resize that restoreFromProcessor queued, if it is still pending, whether
    // or not the editor is on screen (the message loop does the same once the constructor has
    // returned and the editor is on screen).
    void runQueuedChannelResize();

    // The online manual's address (a build setting) and how it is opened; replaceable so
    // that nothing but a real click on a real build starts a browser.
    juce::String manualAddress;
    std::function<void (const juce::URL&)> manualLauncher;

    EditorPage getCurrentPage() const noexcept { return currentPage; }
    int getSelectedSection() const noexcept { return selectedSection; }
    float getPanelFlash() const noexcept { return panelFlash; }
    const juce::String& getReportText() const noexcept { return reportText; }
    const std::vector<ResultSection>& getResultSections() const noexcept { return resultSections; }
    juce::Rectangle<int> getKeyFinderArea() const noexcept { return keyFinderArea; }
    juce::Rectangle<int> getBubbleArea() const noexcept { return bubbleArea; }
    juce::Rectangle<int> getMascotArea() const noexcept { return mascotArea; }
    const std::array<juce::Rectangle<int>, 3>& getFieldPanels() const noexcept { return fieldPanels; }
    const std::array<juce::Rectangle<int>, 3>& getFieldCaptions() const noexcept { return fieldCaptions; }

    juce::TextEditor& getTempoEditor() noexcept { return tempoEditor; }
    juce::ComboBox& getTuningBox() noexcept { return tuningBox; }
    juce::ComboBox& getKeyBox() noexcept { return keyBox; }
    juce::TextButton& getCalculateButton() noexcept { return calculateButton; }
    juce::TextButton& getTempoDownButton() noexcept { return tempoDownButton; }
    juce::TextButton& getTempoUpButton() noexcept { return tempoUpButton; }
    SongBadge& getSongBadge() noexcept { return songBadge; }
    juce::Label& getKeyFinderHint() noexcept { return keyFinderHint; }
    juce::Label& getDetectedKeyLabel() noexcept { return detectedKeyLabel; }
    juce::TextButton& getResetKeyFinderButton() noexcept { return resetKeyFinderButton; }
    RoutingMapComponent& getRoutingMap() noexcept { return *routingMap; }
    juce::Label& getDetailTitle() noexcept { return detailTitle; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::TextButton& getHelpButton() noexcept { return helpButton; }

    // The controls panel of the picked section, or null.
    juce::Component* getControlsPanel() const noexcept;
    ChannelStripControlsComponent* getStripControls() const noexcept { return stripControls.get(); }
    RoomControlsComponent* getRoomControls() const noexcept { return roomControls.get(); }
    MasterControlsComponent* getMasterControls() const noexcept { return masterControls.get(); }

private:
    void styleComboBox (juce::ComboBox& box);
    void refreshSongBadge();   // updateSongBadge, without a repaint when nothing changed
    void layoutSongPage();
    void layoutResultsPage();
    void layoutChannelPage();
    void paintKeyFinder (juce::Graphics& g) const;
    void handleAsyncUpdate() override;
    void parentHierarchyChanged() override;

    QuillonPluginAudioProcessor& audioProcessor;
    EditorPage currentPage = EditorPage::songInput;
    UiLookAndFeel uiLookAndFeel;
    juce::TextEditor tempoEditor;
    juce::ComboBox tuningBox;
    juce::ComboBox keyBox;
    juce::TextButton calculateButton { "CALCULATE" };
    juce::TextButton tempoDownButton { "-" };
    juce::TextButton tempoUpButton { "+" };
    juce::Rectangle<int> keyFinderArea;
    juce::Rectangle<int> bubbleArea;
    juce::Rectangle<int> mascotArea;
    std::array<juce::Rectangle<int>, 3> fieldPanels;
    std::array<juce::Rectangle<int>, 3> fieldCaptions;
    SongBadge songBadge;
    juce::Label keyFinderHint;        // holds the hint text; painted by the editor, never shown
    juce::Label detectedKeyLabel;     // holds the detected-key text; painted by the editor, never shown
    juce::TextButton resetKeyFinderButton { "Reset" };
    std::unique_ptr<RoutingMapComponent> routingMap;
    juce::Label detailTitle;
    juce::TextButton backButton { "< Back" };
    juce::TextButton helpButton { "?" };
    // The channel page's panel: at most one set at a time, rebuilt on every selection.
    std::unique_ptr<ChannelStripControlsComponent> stripControls;
    std::unique_ptr<RoomControlsComponent> roomControls;
    std::unique_ptr<MasterControlsComponent> masterControls;
    std::vector<ResultSection> resultSections;
    int selectedSection = -1;
    juce::String reportText;          // the editor's copy of the processor's report
    ReportValues reportValues;
    float panelFlash = 0.0f;
    bool swipeArmed = false;
    juce::Point<float> swipeStart;

    int queuedChannelResize = -1;     // section whose channel size restoreFromProcessor queued

    // Shows the step buttons' tips after JUCE's usual delay. A child of this editor rather than
    // of the scalable one, so the tip is drawn at the zoom and kept within the editor; last, so
    // it goes first.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonPluginAudioProcessorEditor)
};
