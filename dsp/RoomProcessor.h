#pragma once

#include "core/Descriptors.h"
#include "core/ReportValues.h"
#include "dsp/Handover.h"
#include "dsp/IirStage.h"
#include "dsp/RoomReverb.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The send/return reverb of one room: predelay, a fully wet reverb, a high-pass and a
// first-order low-pass on the reverb, and a duck against the room's source channel.
//
// The message thread owns the settings (predelayMs, decayMs, the two cut frequencies
// and the sample rate); every change is turned into one complete, fixed-size set of
// coefficients, reverb parameters and predelay length, handed over through a
// LatestValue and adopted by the audio thread at the start of its next process. The
// predelay lines are allocated at prepare for the longest predelay a setting may ask
// for, so adopting a new setting only changes a length and clears the lines.
class RoomProcessor
{
public:
    // Settings are clamped to these where they enter: a report restored from a foreign
    // state must not overflow the predelay or ask for gigabytes of line.
    static constexpr float maxPredelayMs = 250.0f;
    static constexpr float maxDecayMs = 60000.0f;

    RoomProcessor (const RoomDescriptor& descriptor, juce::AudioProcessorValueTreeState& parameters);

    // Message thread, while no block runs.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Message thread: takes the room's rows (row name -> value text); missing or empty
    // rows keep their values. The result reaches the audio thread at its next process.
    void applyReportValues (const ReportValues& values);

    // Message thread: recomputes coefficients and reverb parameters from the settings
    // and hands them to the audio thread. Nothing while the sample rate is unknown.
    void updateFilters();

    // Audio thread: in place. Channels beyond those prepared are left untouched.
    void process (juce::AudioBuffer<float>& buffer);

    // Audio thread: the predelay step of process on its own.
    void processPredelay (juce::AudioBuffer<float>& buffer) noexcept;

    // The room size the reverb gets for a decay: 0.05 at 27 ms or less, 0.65 at 423 ms or more.
    static float roomSizeForDecay (float decayMs) noexcept;

    // Predelay in samples for a predelay in ms at a sample rate: rounded, at least 1,
    // never longer than maxPredelayMs.
    static int32_t predelaySamplesFor (float predelayMs, double sampleRate) noexcept;

    const juce::String& getKey() const noexcept { return key; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getLabel() const noexcept { return label; }

    // Message-thread view of the settings.
    float getPredelayMs() const noexcept { return predelayMs; }
    float getDecayMs() const noexcept { return decayMs; }
    float getLowCutHz() const noexcept { return lowCutHz; }
    float getHighCutHz() const noexcept { return highCutHz; }
    int32_t getPredelaySamples() const noexcept { return predelaySamples; }

private:
    // Everything the audio thread adopts in one piece.
    struct AudioSettings
    {
        std::array<float, 6> highPass {};
        std::array<float, 4> lowPass {};
        juce::Reverb::Parameters reverb {};
        int32_t predelaySamples = 1;
        uint32_t predelayGeneration = 0; // changes whenever the lines must be cleared
    };

    void adopt (const AudioSettings& settings) noexcept;
    void processDuck (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    juce::String key, name, label;
    const std::atomic<float>* duckSource = nullptr;

    // Message thread.
    double sampleRate = 44100.0;
    float predelayMs = 10.0f;
    float decayMs = 100.0f;
    float lowCutHz = 100.0f;
    float highCutHz = 8000.0f;
    int32_t predelaySamples = 1;
    bool valuesApplied = false;
    uint32_t predelayGeneration = 0;
    LatestValue<AudioSettings> handover;

    // Audio thread (and prepare, while no block runs).
    RoomReverb reverb;
    IirStage highPass, lowPass;
    std::vector<float> predelayLines; // preparedChannels lines of lineCapacity samples, one after another
    int lineCapacity = 0;
    int preparedChannels = 0;
    int32_t activePredelaySamples = 1;
    int32_t predelayIndex = 0;
    uint32_t adoptedGeneration = 0;
    AudioSettings pending;
    float duckEnvelope = 0.0f;
    float duckAttackCoeff = 0.0f;
    float duckReleaseCoeff = 0.0f;
};
