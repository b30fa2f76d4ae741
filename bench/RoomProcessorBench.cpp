/*
 * Times the vocal room processor on a stereo 512-sample block at 48 kHz while a held vocal level
 * of 0.5 drives the ducking. The buffer is never refilled, so each iteration processes the
 * previous one's output.
 */
#include "core/Descriptors.h"
#include "core/PluginProcessor.h"
#include "dsp/RoomProcessor.h"
#include "dsp/SharedChannelLevels.h"

#include <benchmark/benchmark.h>

namespace
{
// One stereo 512-sample block of the vocal room at 48 kHz, ducking against a held level.
void roomProcessStereoBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuillonPluginAudioProcessor processor;
    // Descriptor 0 of buildRoomDescriptors is the vocal room, and its parameters come from the
    // processor's parameters.
    RoomProcessor room (buildRoomDescriptors()[0], processor.parameters);
    room.prepare ({ 48000.0, 512, 2 });
    room.applyReportValues ({ { "predelay", "16" }, { "decay", "300" }, { "room lowcut", "140" }, { "room highcut", "6000" } });
    SharedChannelLevels::publish (SharedChannelLevels::vocalEnvelope, 0.5f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        room.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // The level is set back to 0 after timing, so later code in the same process does not see the
    // held value.
    SharedChannelLevels::publish (SharedChannelLevels::vocalEnvelope, 0.0f);
    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (roomProcessStereoBlock);
