#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"
#include "core/SongInfo.h"
#include "dsp/ChannelStripProcessor.h"
#include "dsp/Handover.h"
#include "dsp/KeyDetector.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/RoomProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The role this instance plays for its track.
enum class ActiveTrackKind : int
{
    none = 0,
    channelStrip = 1,
    room = 2,
    master = 3
};

class QuillonPluginAudioProcessor : public juce::AudioProcessor
{
public:
    QuillonPluginAudioProcessor();
    ~QuillonPluginAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread: stores a normalised song (always set), rebuilds the report and
    // mirrors both in the state tree. Selects and applies nothing.
    void setSongInfo (const SongInfo& song);

    // The steps of a calculation: store the song, publish it process-wide, save it to
    // the per-user file and re-apply the report to the active role.
    void setSongInfoAndApply (const SongInfo& song);

    // Message thread: hands the current selection triple to the audio thread as one unit.
    void publishSelection();

    // Selection of the active role (message thread).
    int findStripIndex (const juce::String& name) const;
    int findRoomIndex (const juce::String& name) const;
    void selectStrip (int index);
    void selectRoom (int index);
    void selectMaster();

    // Application of report values to the active object.
    void applyStripSettings (const ReportValues& sectionValues);
    void applyStripRoomSettings (const ReportValues& reportValues);
    void applyRoomSettings (const ReportValues& sectionValues);
    void applyMasterSettings (const ReportValues& sectionValues);

    void setStripListenBand (int band);
    void setMasterSoloBand (int band);
    int getMasterSoloBand() const;
    void setReportSelection (const juce::String& text, const ResultSection& section);
    void reapplyReportSettings();
    void selectActiveTrack();

    // Meter values for the editor.
    float getStripCompressorReduction() const;
    float getStripDeEsserReduction() const;
    float getMasterBandReduction (int band) const;
    float getMasterShortTermLoudness() const;

    juce::AudioProcessorValueTreeState parameters;
    SongInfo songInfo;
    ActiveTrackKind activeTrackKind = ActiveTrackKind::none;
    int32_t activeStripIndex = -1;
    int32_t activeRoomIndex = -1;
    juce::String activeTrackType;
    juce::String reportText;
    std::vector<ChannelDescriptor> channelDescriptors;
    std::vector<std::unique_ptr<ChannelStripProcessor>> channelStrips;
    std::vector<RoomDescriptor> roomDescriptors;
    std::vector<std::unique_ptr<RoomProcessor>> rooms;
    std::unique_ptr<MasterBusProcessor> masterBus;
    KeyDetector keyDetector;

private:
    struct Selection
    {
        ActiveTrackKind kind = ActiveTrackKind::none;
        int32_t stripIndex = -1;
        int32_t roomIndex = -1;
    };

    static BusesProperties makeBuses();
    void buildRoles();
    void readSongInfoFromState();
    ChannelStripProcessor* activeStrip() const;
    RoomProcessor* activeRoom() const;
    void returnActiveStripToNormalChain();
    // The whole report and the values of the section named by activeTrackType; false
    // when no section has that name.
    bool readActiveSection (ReportValues& all, ReportValues& section) const;

    LatestValue<Selection> publishedSelection;
    Selection adoptedSelection;   // audio thread's own copy

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonPluginAudioProcessor)
};
