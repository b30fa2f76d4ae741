#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"
#include "dsp/AutoLeveller.h"
#include "dsp/DeEsser.h"
#include "dsp/EnhancerBand.h"
#include "dsp/Handover.h"
#include "dsp/IirStage.h"
#include "dsp/MonoEcho.h"
#include "dsp/PingPongEcho.h"
#include "dsp/RoomProcessor.h"
#include "dsp/SoftKneeCompressor.h"
#include "dsp/SynthLayer.h"
#include "dsp/TransientGate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

// The processing object of one channel or bus of the band mix. What it runs follows from
// its descriptor (filters, bands, compressors, de-esser, gate, echoes, room) and its key
// (sub, snap, air and tube stages, the snare's noise layer, the levellers, the ducks).
//
// Threads: construction, prepare, applyReportValues and applyRoomValues run on the
// message thread; process runs on the audio thread. Report settings are kept whole on
// the message thread and handed over as one fixed-size copy that process adopts at the
// start of its next block; single values cross as atomics.
class ChannelStripProcessor
{
public:
    // The most bands any channel has; the settings copy is sized for them.
    static constexpr int maxCutBands = 4;
    static constexpr int maxBoostBands = 3;

    ChannelStripProcessor (const ChannelDescriptor& descriptor, juce::AudioProcessorValueTreeState& parameters);
    ~ChannelStripProcessor();

    ChannelStripProcessor (const ChannelStripProcessor&) = delete;
    ChannelStripProcessor& operator= (const ChannelStripProcessor&) = delete;

    // While no block runs: every stage, the strip's own room and the work buffers.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Audio thread, in place: the channel's chain, or a listen mode.
    void process (juce::AudioBuffer<float>& buffer);

    // Message thread: one section of the report (row name -> value text).
    void applyReportValues (const ReportValues& sectionValues);

    // Message thread: the whole report; gives the strip's own room its room block.
    void applyRoomValues (const ReportValues& reportValues);

    const ChannelDescriptor descriptor;

    // -2 the normal chain, -1 listen to the cut bands, i listen to boost band i. Any
    // other value (a band the strip does not have) keeps the normal chain.
    std::atomic<int> listenBand { -2 };

    // The report's target gain reduction (normally negative): make-up gain and part of
    // the levellers' target.
    std::atomic<float> targetGainReductionDb { 0.0f };

    // Published once per block of the normal chain for the meters.
    std::atomic<float> compressorGainReductionDb { 0.0f };
    DeEsser deEsser;
    AutoLeveller compRider;

    // Everything a report sets that the audio thread uses, adopted in one piece.
    struct Settings
    {
        float lowCutHz = 100.0f;
        float highCutHz = 8000.0f;
        std::array<float, maxCutBands> cutFrequencyHz {};
        std::array<float, maxCutBands> cutQ {};
        std::array<float, maxBoostBands> boostFrequencyHz {};
        std::array<float, maxBoostBands> boostQ {};
        float attackMs = 10.0f;
        float releaseMs = 100.0f;
        float ratio = 2.0f;
        float kneeDb = 0.0f;
        float attack2Ms = 5.0f;
        float release2Ms = 50.0f;
        float ratio2 = 2.0f;
        float knee2Db = 0.0f;
        float stabilityAttackMs = 50.0f;
        float stabilityReleaseMs = 300.0f;
        float deEsserFrequencyHz = 7000.0f;
        float gateSustainMs = 150.0f;
        float layerDecayMs = 0.0f;        // the report's layer decay; 0 when it gave none
        float subFrequencyHz = 72.0f;
        float snapFrequencyHz = 2090.0f;
        float airFrequencyHz = 1292.0f;
        float duckSourceFrequencyHz = 80.0f;
        float delayMs = 100.0f;
        float feedback = 0.3f;
        float melodyDuckAttackMs = 5.0f;
        float melodyDuckReleaseMs = 25.0f;
        bool fromReport = false;          // false until a report was applied
    };

    // Message thread: the newest report settings (what the next block adopts).
    const Settings& reportSettings() const noexcept { return newestSettings; }

private:
    using ParameterPointer = std::atomic<float>*;

    ParameterPointer lookUp (const juce::String& identifier) const;
    static float valueOf (const ParameterPointer parameter, float fallback) noexcept;
    float thresholdDb() const noexcept;
    float levellerTargetDb() const noexcept;
    float usableTargetGainReductionDb() const noexcept;

    void adoptStageSettings() noexcept;
    void updateFilters() noexcept;
    void updateChangedFilters() noexcept;
    void forgetFilterInputs() noexcept;
    void runStage (IirStage& stage, juce::AudioBuffer<float>& buffer) const noexcept;
    void runStages (IirStage* const* stages, size_t count, juce::AudioBuffer<float>& buffer) const noexcept;
    void processNormal (juce::AudioBuffer<float>& buffer) noexcept;
    void processListen (juce::AudioBuffer<float>& buffer, int band) noexcept;
    void processLeveller (AutoLeveller& leveller, ParameterPointer onSwitch, juce::AudioBuffer<float>& buffer) noexcept;
    void processRoomSend (juce::AudioBuffer<float>& buffer, float level) noexcept;
    void followOutputEnvelope (const juce::AudioBuffer<float>& buffer) noexcept;
    void publishLevels() noexcept;
    void duckAgainstSnare (juce::AudioBuffer<float>& buffer) noexcept;
    void duckAgainstVocal (juce::AudioBuffer<float>& buffer) noexcept;

    bool isKey (const char* key) const noexcept { return descriptor.key == key; }
    bool hasLevellers() const noexcept { return isVocal || isBackingVocalBus; }

    juce::AudioProcessorValueTreeState& parameters;

    // Key flags, fixed at construction so the audio thread never compares strings.
    const bool isVocal, isBackingVocalBus, isBass, isMelodyBus, isDrumBus, isKick, isSnare, isOverhead;
    const int numCutBands;
    const int numBoostBands;

    double sampleRate = 44100.0;
    int preparedChannels = 0;

    IirStage lowCutFilter;
    IirStage highCutFilter;
    std::array<IirStage, maxCutBands> cutFilters;
    std::array<IirStage, maxBoostBands> boostFilters;
    std::array<IirStage, maxCutBands> cutListenFilters;
    std::array<IirStage, maxBoostBands> boostListenFilters;
    IirStage duckFilter;

    // The control values the band filters were last computed from (cut gain, then the boost
    // gains), and those of the bass pocket (depth, frequency); new report settings or a new
    // rate make them forgotten.
    CoefficientInputs<1 + maxBoostBands> bandFilterInputs;
    CoefficientInputs<2> pocketFilterInputs;

    SoftKneeCompressor compressor;
    SoftKneeCompressor preCompressor;
    TransientGate gate;
    EnhancerBand subBand { 72.0f };
    EnhancerBand snapBand { 2090.0f, 2.5f };
    EnhancerBand airBand { 1292.0f, 1.5f };
    AutoLeveller stability;
    SynthLayer synthLayer;
    bool layerEnabled = false;
    MonoEcho echo;
    PingPongEcho pingPong;
    std::unique_ptr<RoomProcessor> room;

    // Settings: the message thread's newest, the hand-over, and the audio thread's own.
    Settings newestSettings;
    LatestValue<Settings> pendingSettings;
    Settings live;

    // Block-rate ducks and the output envelope; never reset, not even by prepare.
    float duckDepthDb = 0.0f;
    float duckEnvelope = 0.0f;
    float melodyDuckEnvelope = 0.0f;
    float outputEnvelope = 0.0f;
    static constexpr float duckQ = 2.5f;
    float duckAttackCoeff = 0.0f;
    float duckReleaseCoeff = 0.0f;
    float outputAttackCoeff = 0.0f;
    float outputReleaseCoeff = 0.0f;

    ParameterPointer thresholdParam = nullptr;
    ParameterPointer cutGainParam = nullptr;
    ParameterPointer deesserAmountParam = nullptr;
    ParameterPointer subAmountParam = nullptr;
    ParameterPointer snapAmountParam = nullptr;
    ParameterPointer tubeAmountParam = nullptr;
    ParameterPointer airAmountParam = nullptr;
    ParameterPointer layerLevelParam = nullptr;
    ParameterPointer delayLevelParam = nullptr;
    ParameterPointer phaseInvertParam = nullptr;
    ParameterPointer roomLevelParam = nullptr;
    ParameterPointer duckAmountParam = nullptr;
    ParameterPointer pocketParam = nullptr;
    std::array<ParameterPointer, maxBoostBands> boostGainParams {};
    ParameterPointer vocalDuckParam = nullptr;
    ParameterPointer duckAttackMsParam = nullptr;
    ParameterPointer duckReleaseMsParam = nullptr;
    ParameterPointer levelFollowOnParam = nullptr;
    ParameterPointer stabilityOnParam = nullptr;

    // The process-wide level this channel publishes (none for most channels).
    std::atomic<float>* publishedEnvelope = nullptr;

    // The room send's and the cut-band listen mode's work buffers, sized by prepare.
    juce::AudioBuffer<float> sendBuffer;
    juce::AudioBuffer<float> listenDryBuffer;
    juce::AudioBuffer<float> listenBandBuffer;

    JUCE_LEAK_DETECTOR (ChannelStripProcessor)
};
