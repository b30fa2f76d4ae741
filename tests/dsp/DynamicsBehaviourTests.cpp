#include "dsp/AutoLeveller.h"
#include "dsp/DeEsser.h"

#include "support/MeasuredCases.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A tone at half the sample rate: it lies wholly in the de-esser's high band.
juce::AudioBuffer<float> alternating (int samples, float amplitude)
{
    auto buffer = signals::makeBuffer (2, samples);
    signals::square (buffer, 22050.0, 44100.0, amplitude);
    return buffer;
}

// A de-esser at full amount (threshold -30 dB) fed the given blocks in turn; its meter after the last.
double deEsserMeterAfter (std::initializer_list<juce::AudioBuffer<float>> blocks)
{
    DeEsser deEsser;
    deEsser.prepare ({ 44100.0, 8192, 2 });
    deEsser.setFrequency (7000.0f);
    deEsser.amount = 1.0f;
    for (auto block : blocks)
        deEsser.process (block);
    return deEsser.gainReductionDb.load();
}

// The leveller's envelope, relative to the first level, after a DC level steps to a second
// one for a time; attack 10 ms, release 200 ms.
double levellerEnvelopeAfterStep (float from, float to, int samples)
{
    AutoLeveller leveller;
    leveller.prepare (44100.0);
    leveller.setTimes (10.0f, 200.0f);
    leveller.active = true;
    leveller.envelope = from;
    auto buffer = signals::makeBuffer (1, samples);
    signals::dc (buffer, to);
    leveller.process (buffer, -20.0f);
    return leveller.envelope / (from > 0.0f ? from : to);
}

// The leveller's gain as a share of the gain it wants, after a time at a steady level that
// asks for +10 dB (the envelope already on the level, so only the gain smoothing moves).
double levellerGainShareAfter (int samples)
{
    AutoLeveller leveller;
    leveller.prepare (44100.0);
    leveller.active = true;
    leveller.envelope = 0.1f; // -20 dB
    auto buffer = signals::makeBuffer (1, samples);
    signals::dc (buffer, 0.1f);
    leveller.process (buffer, -10.0f);
    return leveller.gainDb.load() / 10.0;
}
} // namespace

TEST (DynamicsBehaviour, MeasuredAgainstTheirNumbers)
{
    const MeasuredCase cases[] = {
        // Leveller: a rising level is followed with the attack time (63.2 % after 10 ms), a
        // falling one with the release time (63.2 % of the fall after 200 ms).
        { "leveller attack, 10 ms after a step up", [] { return levellerEnvelopeAfterStep (0.0f, 0.5f, 441); }, 0.6321, 0.001 },
        { "leveller release, 200 ms after a step down", [] { return levellerEnvelopeAfterStep (0.5f, 0.05f, 8820); }, 0.4311, 0.001 },
        // ... and its gain moves toward the wanted gain with an 80 ms smoothing.
        { "leveller gain after 80 ms", [] { return levellerGainShareAfter (3528); }, 0.6321, 0.001 },
        { "leveller gain after 160 ms", [] { return levellerGainShareAfter (7056); }, 0.8647, 0.001 },

        // De-esser: the high band's envelope rises with 1 ms (2 ms of a -6 dB tone: 86.5 % of it,
        // -7.28 dB, a reduction of 0.9 x 22.72 dB) ...
        { "de-esser attack, 2 ms", [] { return deEsserMeterAfter ({ alternating (88, 0.5f) }); }, 20.44, 0.05 },
        // ... the meter shows the largest reduction of the block, not its last ...
        { "de-esser meter, tone then silence in one block", []
          {
              auto block = alternating (4410, 0.5f);
              block.clear (2205, 2205);
              return deEsserMeterAfter ({ block });
          }, 21.58, 0.02 },
        // ... and the envelope falls with 150 ms: 150 ms after the tone, e^-1 of -6 dB.
        { "de-esser release, 150 ms", []
          {
              auto silence = signals::makeBuffer (2, 6615);
              auto oneSample = signals::makeBuffer (2, 1);
              return deEsserMeterAfter ({ alternating (4410, 0.5f), silence, oneSample });
          }, 13.76, 0.02 },
    };

    expectMeasured (cases);
}
