/*
 * Maps channel and room keys to the shared envelopes by exact string match, returning nullptr for
 * any other key. The snare envelope is written by the snare channel, but no room key reads it.
 */
#include "dsp/SharedChannelLevels.h"

std::atomic<float>* SharedChannelLevels::envelopeWrittenByChannel (const juce::String& channelKey) noexcept
{
    if (channelKey == "snare")         return &snareEnvelope;
    if (channelKey == "vocal")         return &vocalEnvelope;
    if (channelKey == "instrumentBus") return &instrumentBusEnvelope;
    if (channelKey == "drumBus")       return &drumBusEnvelope;
    if (channelKey == "melodyBus")     return &melodyBusEnvelope;
    return nullptr;
}

const std::atomic<float>* SharedChannelLevels::envelopeReadByRoom (const juce::String& roomKey) noexcept
{
    // Each room ducks against the envelope of its own source: a vocal room against the vocal, the
    // others against their buses.
    if (roomKey == "vocalRoom")      return &vocalEnvelope;
    if (roomKey == "instrumentRoom") return &instrumentBusEnvelope;
    if (roomKey == "drumRoom")       return &drumBusEnvelope;
    if (roomKey == "melodyRoom")     return &melodyBusEnvelope;
    return nullptr;
}
