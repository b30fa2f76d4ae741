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

// Up to this many stages share one pass over the samples.
constexpr size_t cascadeLength = 8;

// One pass over up to four channels through count stages, sample by sample: stage k
// reads stage k - 1's output for the sample, as it would from the block.
template <size_t Channels>
void runCascade (float* const* data, size_t numSamples, size_t count, const size_t* orders,
                 const float* const* coefficients, float* const* memories) noexcept
{
    Lanes s[cascadeLength][IirStage::maxOrder] {};
    Lanes b[cascadeLength][IirStage::maxOrder + 1] {}, a[cascadeLength][IirStage::maxOrder + 1] {};
    for (size_t k = 0; k < count; ++k)
    {
        const size_t order = orders[k];
        for (size_t lane = 0; lane < Channels; ++lane)
            for (size_t j = 0; j < order; ++j)
                s[k][j][lane] = memories[k][lane * IirStage::maxOrder + j];
        for (size_t j = 0; j <= order; ++j)
            b[k][j] = splat (coefficients[k][j]);
        for (size_t j = 1; j <= order; ++j)
            a[k][j] = splat (coefficients[k][order + j]);
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        Lanes x {};
        for (size_t lane = 0; lane < Channels; ++lane)
            x[lane] = data[lane][i];

        for (size_t k = 0; k < count; ++k)
        {
            const Lanes output = (x * b[k][0]) + s[k][0];
            switch (orders[k])
            {
                case 1:
                    s[k][0] = (x * b[k][1]) - (output * a[k][1]);
                    break;
                case 2:
                    s[k][0] = (x * b[k][1]) - (output * a[k][1]) + s[k][1];
                    s[k][1] = (x * b[k][2]) - (output * a[k][2]);
                    break;
                default:
                    s[k][0] = (x * b[k][1]) - (output * a[k][1]) + s[k][1];
                    s[k][1] = (x * b[k][2]) - (output * a[k][2]) + s[k][2];
                    s[k][2] = (x * b[k][3]) - (output * a[k][3]);
                    break;
            }
            x = output;
        }

        for (size_t lane = 0; lane < Channels; ++lane)
            data[lane][i] = x[lane];
    }

    for (size_t k = 0; k < count; ++k)
        for (size_t lane = 0; lane < Channels; ++lane)
            for (size_t j = 0; j < orders[k]; ++j)
            {
                float value = s[k][j][lane];
                juce::dsp::util::snapToZero (value);
                memories[k][lane * IirStage::maxOrder + j] = value;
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

void IirStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    channels = (size_t) processSpec.numChannels;
    memory.assign (channels * maxOrder, 0.0f);
    order = state->getFilterOrder();
}

void IirStage::reset() noexcept
{
    std::fill (memory.begin(), memory.end(), 0.0f);
}

void IirStage::adoptOrder() noexcept
{
    // A set of another order starts from a clear state.
    const size_t newOrder = state->getFilterOrder();
    if (newOrder != order)
    {
        reset();
        order = newOrder;
    }
}

void IirStage::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    adoptOrder();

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

void IirStage::processCascade (IirStage* const* stages, size_t count, juce::dsp::AudioBlock<float> block) noexcept
{
    const size_t numSamples = block.getNumSamples();
    size_t numChannels = juce::jmin<size_t> (4, block.getNumChannels());
    for (size_t k = 0; k < count; ++k)
    {
        stages[k]->adoptOrder();
        numChannels = juce::jmin (numChannels, stages[k]->channels);
    }

    // Shared passes need every stage to run the same channels, four at most, with an order
    // the pass knows; anything else runs stage by stage.
    bool shared = numChannels > 0 && numChannels == juce::jmin<size_t> (4, block.getNumChannels());
    for (size_t k = 0; k < count; ++k)
        shared = shared && stages[k]->channels >= numChannels && stages[k]->order >= 1 && stages[k]->order <= maxOrder;

    if (! shared || block.getNumChannels() > 4)
    {
        for (size_t k = 0; k < count; ++k)
            stages[k]->process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }
    if (numSamples == 0)
        return;

    float* data[4];
    for (size_t ch = 0; ch < numChannels; ++ch)
        data[ch] = block.getChannelPointer (ch);

    for (size_t first = 0; first < count; first += cascadeLength)
    {
        const size_t length = juce::jmin (cascadeLength, count - first);
        size_t orders[cascadeLength];
        const float* coefficients[cascadeLength];
        float* memories[cascadeLength];
        for (size_t k = 0; k < length; ++k)
        {
            IirStage& stage = *stages[first + k];
            orders[k] = stage.order;
            coefficients[k] = stage.state->getRawCoefficients();
            memories[k] = stage.memory.data();
        }

        switch (numChannels)
        {
            case 1: runCascade<1> (data, numSamples, length, orders, coefficients, memories); break;
            case 2: runCascade<2> (data, numSamples, length, orders, coefficients, memories); break;
            case 3: runCascade<3> (data, numSamples, length, orders, coefficients, memories); break;
            default: runCascade<4> (data, numSamples, length, orders, coefficients, memories); break;
        }
    }
}
