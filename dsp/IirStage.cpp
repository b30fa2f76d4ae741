#include "dsp/IirStage.h"

namespace
{
// Four channels, one per lane. Lanes without a channel carry zeros and are never stored.
using Lanes = float __attribute__ ((vector_size (16)));

inline Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

// One pass over up to four channels (Channels of them, from first), for a filter of Order.
// The expressions, and the order in which each is evaluated, are IIR::Filter's.
template <size_t Order, size_t Channels, bool bypassed>
void runGroup (float* const* data, size_t numSamples, const float* c, float* memory) noexcept
{
    static_assert (Order >= 1 && Order <= IirStage::maxOrder && Channels >= 1 && Channels <= 4);

    Lanes s[Order] {};
    for (size_t lane = 0; lane < Channels; ++lane)
        for (size_t j = 0; j < Order; ++j)
            s[j][lane] = memory[lane * IirStage::maxOrder + j];

    // Coefficients are b0 .. b(Order), then a1 .. a(Order) (a0 normalised away).
    Lanes b[Order + 1], a[Order + 1];
    for (size_t j = 0; j <= Order; ++j)
        b[j] = splat (c[j]);
    for (size_t j = 1; j <= Order; ++j)
        a[j] = splat (c[Order + j]);

    for (size_t i = 0; i < numSamples; ++i)
    {
        Lanes input {};
        for (size_t lane = 0; lane < Channels; ++lane)
            input[lane] = data[lane][i];

        const Lanes output = (input * b[0]) + s[0];

        if constexpr (! bypassed)
            for (size_t lane = 0; lane < Channels; ++lane)
                data[lane][i] = output[lane];

        if constexpr (Order == 1)
        {
            s[0] = (input * b[1]) - (output * a[1]);
        }
        else
        {
            for (size_t j = 0; j + 1 < Order; ++j)
                s[j] = (input * b[j + 1]) - (output * a[j + 1]) + s[j + 1];
            s[Order - 1] = (input * b[Order]) - (output * a[Order]);
        }
    }

    // Kept states that decay toward zero become zero rather than subnormal.
    for (size_t lane = 0; lane < Channels; ++lane)
        for (size_t j = 0; j < Order; ++j)
        {
            float value = s[j][lane];
            juce::dsp::util::snapToZero (value);
            memory[lane * IirStage::maxOrder + j] = value;
        }
}

template <size_t Order, bool bypassed>
void runChannels (float* const* data, size_t numChannels, size_t numSamples, const float* c, float* memory) noexcept
{
    for (size_t first = 0; first < numChannels; first += 4)
    {
        float* const* group = data + first;
        float* groupMemory = memory + first * IirStage::maxOrder;
        switch (juce::jmin<size_t> (4, numChannels - first))
        {
            case 1: runGroup<Order, 1, bypassed> (group, numSamples, c, groupMemory); break;
            case 2: runGroup<Order, 2, bypassed> (group, numSamples, c, groupMemory); break;
            case 3: runGroup<Order, 3, bypassed> (group, numSamples, c, groupMemory); break;
            default: runGroup<Order, 4, bypassed> (group, numSamples, c, groupMemory); break;
        }
    }
}

template <bool bypassed>
void runOrder (size_t order, float* const* data, size_t numChannels, size_t numSamples, const float* c, float* memory) noexcept
{
    switch (order)
    {
        case 1: runChannels<1, bypassed> (data, numChannels, numSamples, c, memory); break;
        case 2: runChannels<2, bypassed> (data, numChannels, numSamples, c, memory); break;
        case 3: runChannels<3, bypassed> (data, numChannels, numSamples, c, memory); break;
        default: break;
    }
}
} // namespace

void IirStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    channels = (size_t) spec.numChannels;
    memory.assign (channels * maxOrder, 0.0f);
    order = state->getFilterOrder();
}

void IirStage::reset() noexcept
{
    std::fill (memory.begin(), memory.end(), 0.0f);
}

void IirStage::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // A set of another order starts from a clear state.
    const size_t newOrder = state->getFilterOrder();
    if (newOrder != order)
    {
        reset();
        order = newOrder;
    }

    auto& block = context.getOutputBlock();
    const size_t numChannels = juce::jmin (channels, block.getNumChannels());
    const size_t numSamples = block.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    float* data[8];
    for (size_t first = 0; first < numChannels; first += 8)
    {
        const size_t count = juce::jmin<size_t> (8, numChannels - first);
        for (size_t ch = 0; ch < count; ++ch)
            data[ch] = block.getChannelPointer (first + ch);

        const float* c = state->getRawCoefficients();
        float* groupMemory = memory.data() + first * maxOrder;
        if (context.isBypassed)
            runOrder<true> (order, data, count, numSamples, c, groupMemory);
        else
            runOrder<false> (order, data, count, numSamples, c, groupMemory);
    }
}
