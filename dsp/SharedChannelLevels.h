#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Process-wide levels through which instances on different channels duck each other:
// a strip publishes its output envelope (the snare also its duck frequency) once per
// block and instances on other channels read them once per block. Each value is the
// last one any instance of that channel wrote; nothing resets them. They are
// constant-initialised, so no code runs to set them up when the module loads.
struct SharedChannelLevels
{
    static_assert (std::atomic<float>::is_always_lock_free, "levels are read and written on audio threads");

    static inline std::atomic<float> snareEnvelope { 0.0f };
    static inline std::atomic<float> snareDuckFrequencyHz { 5000.0f };
    static inline std::atomic<float> vocalEnvelope { 0.0f };
    static inline std::atomic<float> instrumentBusEnvelope { 0.0f };
    static inline std::atomic<float> drumBusEnvelope { 0.0f };
    static inline std::atomic<float> melodyBusEnvelope { 0.0f };

    // The envelope a strip with this channel key publishes, or nullptr when it publishes none.
    static std::atomic<float>* envelopeWrittenByChannel (const juce::String& channelKey) noexcept;

    // The envelope a room with this room key ducks against, or nullptr when it ducks against none.
    static const std::atomic<float>* envelopeReadByRoom (const juce::String& roomKey) noexcept;

    // Writers overwrite whatever was there (no ordering between values is relied upon);
    // readers take the latest value.
    static void publish (std::atomic<float>& level, float value) noexcept
    {
        level.exchange (value, std::memory_order_relaxed);
    }

    static float read (const std::atomic<float>& level) noexcept
    {
        return level.load (std::memory_order_relaxed);
    }
};
