#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"
#include "dsp/FilterChain.h"
#include "dsp/Handover.h"
#include "dsp/IirStage.h"
#include "dsp/PeakLimiter.h"
#include "dsp/SoftKneeCompressor.h"
#include "dsp/SpectrumAnalyser.h"

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The master role: low cut, a four-band split with per-band saturation, compressor and
// level, band solo, output gain, three fixed dips, three user equaliser points and a peak
// limiter; then a short-term loudness meter and the spectrum analyser on the final output.
//
// Threads: construction, prepare, applyReportValues, the equaliser edits and the solo
// buttons run on the message thread; process on the audio thread. Report settings and
// equaliser points each cross as one copy through a LatestValue mailbox; single values
// (solo band, meters, sample rate) are atomics.
class MasterBusProcessor
{
public:
    static constexpr int numBands = 4;
    static constexpr int numEqPoints = 3;
    static constexpr int numCuts = 3;

    // A point at or below this frequency keeps the peak its stage had.
    static constexpr float eqLowestFrequencyHz = 10.0f;
    // The peak filters' gains stay within +-100 dB: a factor of 0 (or infinity) makes their
    // coefficients non-finite. Within that range a point is heard as stored.
    static constexpr float eqGainLimitDb = 100.0f;
    static constexpr float loudnessFloor = -70.0f;

    // The settings the report's "Master" section sets; they change together.
    struct ReportSettings
    {
        float lowCutHz = 30.0f;
        std::array<float, 3> crossoverHz { 100.0f, 500.0f, 5000.0f };
        std::array<float, numBands> bandAttackMs { 10.0f, 10.0f, 10.0f, 10.0f };
        std::array<float, numBands> bandReleaseMs { 100.0f, 100.0f, 100.0f, 100.0f };
        std::array<float, numBands> bandRatio { 2.0f, 2.0f, 2.0f, 2.0f };
        std::array<float, numBands> bandKneeDb { 0.0f, 0.0f, 0.0f, 0.0f };
        float limiterReleaseMs = 50.0f;
        std::array<float, numCuts> cutFrequencyHz { 3000.0f, 5000.0f, 8000.0f };
    };

    // The three equaliser points as one set.
    struct EqPoints
    {
        std::array<float, numEqPoints> frequencyHz { 200.0f, 2000.0f, 8000.0f };
        std::array<float, numEqPoints> gainDb { 0.0f, 0.0f, 0.0f };
    };

    // Loudness pre-filter section, transposed direct form II, a0 = 1.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;

        float process (float x) noexcept
        {
            const float y = x * b0 + z1;
            z1 = x * b1 - y * a1 + z2;
            z2 = x * b2 - y * a2;
            return y;
        }
    };

    explicit MasterBusProcessor (juce::AudioProcessorValueTreeState& parameters);
    ~MasterBusProcessor();

    MasterBusProcessor (const MasterBusProcessor&) = delete;
    MasterBusProcessor& operator= (const MasterBusProcessor&) = delete;

    // Message thread, while no block runs.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Audio thread.
    void process (juce::AudioBuffer<float>& buffer);

    // Message thread: applies the rows of the "Master" section on top of the newest
    // settings and hands a complete copy to the audio thread.
    void applyReportValues (const ReportValues& sectionValues);

    // Message thread: hands eqFrequencyHz/eqGainDb over as one set and raises eqDirty.
    // Every writer of the points calls this after storing them.
    void publishEqPoints();

    // Message thread: one point as the master panel leaves it, the other two unchanged. A
    // bypassed point is heard at 0 dB and keeps gainDb as the gain it returns to.
    void setEqPoint (int index, float frequencyHz, float gainDb, bool enabled);

    // Message thread: the newest report settings (what the audio thread adopts next).
    const ReportSettings& getReportSettings() const noexcept { return newestSettings; }

    // The rate the spectrum display maps bins with (Hz); any thread.
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    // The coefficients of one fixed dip: a narrow -1.6 dB peak at Q 5.
    static std::array<float, 6> makeCutFilter (double sampleRate, float frequencyHz) noexcept;

    // The loudness pre-filter's two sections for a sample rate (identical for both channels).
    static Biquad makeKWeightingShelf (double sampleRate) noexcept;
    static Biquad makeKWeightingHighPass (double sampleRate) noexcept;

    std::atomic<int> soloBand { -1 };
    std::array<std::atomic<float>, numBands> bandGainReductionDb {};
    std::atomic<float> shortTermLoudness { loudnessFloor };
    SpectrumAnalyser analyser;

    // Equaliser points as the message thread holds them (saved in the state, shown on
    // the panel). The audio thread never reads these; it adopts copies from the mailbox.
    std::array<float, numEqPoints> eqFrequencyHz { 200.0f, 2000.0f, 8000.0f };
    std::array<float, numEqPoints> eqGainDb { 0.0f, 0.0f, 0.0f };
    std::atomic<bool> eqDirty { false };

    // Message thread only: whether each point is bypassed, and the gain a bypassed point
    // returns to. eqGainDb stays the gain in force (0 dB while bypassed).
    std::array<bool, numEqPoints> eqEnabled { true, true, true };
    std::array<float, numEqPoints> eqSavedGainDb { 0.0f, 0.0f, 0.0f };

private:
    void processChunk (juce::AudioBuffer<float>& buffer) noexcept;
    void updateFilters() noexcept;
    void splitBands (const juce::AudioBuffer<float>& input) noexcept;
    void adoptEqPoints() noexcept;
    void setEqStage (int point, double rate) noexcept;
    void measureLoudness (const juce::AudioBuffer<float>& buffer) noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<double> sampleRate { 44100.0 };
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    std::array<IirStage, numEqPoints> eqStages;
    LatestValue<EqPoints> pendingEqPoints;
    EqPoints adoptedEqPoints;                 // audio thread's copy

    IirStage lowCut;
    std::array<FilterChain, 9> crossoverChains;
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;
    std::array<SoftKneeCompressor, numBands> compressors;
    PeakLimiter limiter;
    std::array<IirStage, numCuts> cutStages;

    ReportSettings newestSettings;            // message thread's copy
    LatestValue<ReportSettings> pendingSettings;
    ReportSettings settings;                  // audio thread's copy

    std::array<Biquad, 2> kWeightingShelf;
    std::array<Biquad, 2> kWeightingHighPass;
    float meanSquare = 0.0f;
    float loudnessCoeff = 0.0f;

    std::array<std::atomic<float>*, numBands> bandThresholdParams {};
    std::array<std::atomic<float>*, numBands> bandLevelParams {};
    std::array<std::atomic<float>*, numBands> bandSatParams {};
    std::atomic<float>* outputGainParam = nullptr;
};
