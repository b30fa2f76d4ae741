#include "dsp/IirStage.h"

namespace
{
// Four channels, one per lane. Lanes without a channel carry zeros and are never stored.
using Lanes = float __attribute__ ((vector_size (16)));

inline Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

template <size_t Channels>
Lanes gather (float* const* data, size_t i) noexcept
{
    Lanes values {};
    for (size_t lane = 0; lane < Channels; ++lane)
        values[lane] = data[lane][i];
    return values;
}

template <size_t Channels>
void scatter (float* const* data, size_t i, Lanes values) noexcept
{
    for (size_t lane = 0; lane < Channels; ++lane)
        data[lane][i] = values[lane];
}

// One stage's coefficients and state on lanes. Its step is IIR::Filter's arithmetic: the
// same expressions, each evaluated in the same order.
struct StageLanes
{
    size_t order = 1;
    Lanes s[IirStage::maxOrder] {};
    Lanes b[IirStage::maxOrder + 1] {}, a[IirStage::maxOrder + 1] {};

    // Coefficients are b0 .. b(order), then a1 .. a(order) (a0 normalised away); memory
    // holds maxOrder state values per channel.
    template <size_t Channels>
    void load (size_t stageOrder, const float* c, const float* memory) noexcept
    {
        order = stageOrder;
        for (size_t lane = 0; lane < Channels; ++lane)
            for (size_t j = 0; j < order; ++j)
                s[j][lane] = memory[lane * IirStage::maxOrder + j];
        for (size_t j = 0; j <= order; ++j)
            b[j] = splat (c[j]);
        for (size_t j = 1; j <= order; ++j)
            a[j] = splat (c[order + j]);
    }

    template <size_t Order>
    Lanes step (Lanes input) noexcept
    {
        const Lanes output = (input * b[0]) + s[0];
        for (size_t j = 0; j + 1 < Order; ++j)
            s[j] = (input * b[j + 1]) - (output * a[j + 1]) + s[j + 1];
        s[Order - 1] = (input * b[Order]) - (output * a[Order]);
        return output;
    }

    Lanes step (Lanes input) noexcept
    {
        switch (order)
        {
            case 1: return step<1> (input);
            case 2: return step<2> (input);
            default: return step<3> (input);
        }
    }

    // Kept states that decay toward zero become zero rather than subnormal.
    template <size_t Channels>
    void store (float* memory) const noexcept
    {
        for (size_t lane = 0; lane < Channels; ++lane)
            for (size_t j = 0; j < order; ++j)
            {
                float value = s[j][lane];
                juce::dsp::util::snapToZero (value);
                memory[lane * IirStage::maxOrder + j] = value;
            }
    }
};

// One stage over up to four channels.
template <size_t Order, size_t Channels, bool bypassed>
void runStage (float* const* data, size_t numSamples, const float* c, float* memory) noexcept
{
    StageLanes stage;
    stage.load<Channels> (Order, c, memory);
    for (size_t i = 0; i < numSamples; ++i)
    {
        const Lanes output = stage.step<Order> (gather<Channels> (data, i));
        if constexpr (! bypassed)
            scatter<Channels> (data, i, output);
    }
    stage.store<Channels> (memory);
}

template <size_t Order, bool bypassed>
void runStage (size_t numChannels, float* const* data, size_t numSamples, const float* c, float* memory) noexcept
{
    switch (numChannels)
    {
        case 1: runStage<Order, 1, bypassed> (data, numSamples, c, memory); break;
        case 2: runStage<Order, 2, bypassed> (data, numSamples, c, memory); break;
        case 3: runStage<Order, 3, bypassed> (data, numSamples, c, memory); break;
        default: runStage<Order, 4, bypassed> (data, numSamples, c, memory); break;
    }
}

template <bool bypassed>
void runStage (size_t order, size_t numChannels, float* const* data, size_t numSamples, const float* c, float* memory) noexcept
{
    switch (order)
    {
        case 1: runStage<1, bypassed> (numChannels, data, numSamples, c, memory); break;
        case 2: runStage<2, bypassed> (numChannels, data, numSamples, c, memory); break;
        case 3: runStage<3, bypassed> (numChannels, data, numSamples, c, memory); break;
        default: break;
    }
}

// Up to this many stages share one pass over the samples.
constexpr size_t cascadeLength = 8;

// One pass over up to four channels through count stages, sample by sample: stage k
// takes stage k - 1's output for the sample, as it would from the block.
template <size_t Channels>
void runCascade (float* const* data, size_t numSamples, size_t count, const size_t* orders,
                 const float* const* coefficients, float* const* memories) noexcept
{
    StageLanes stages[cascadeLength];
    for (size_t k = 0; k < count; ++k)
        stages[k].load<Channels> (orders[k], coefficients[k], memories[k]);

    for (size_t i = 0; i < numSamples; ++i)
    {
        Lanes x = gather<Channels> (data, i);
        for (size_t k = 0; k < count; ++k)
            x = stages[k].step (x);
        scatter<Channels> (data, i, x);
    }

    for (size_t k = 0; k < count; ++k)
        stages[k].store<Channels> (memories[k]);
}

void runCascade (size_t numChannels, float* const* data, size_t numSamples, size_t count, const size_t* orders,
                 const float* const* coefficients, float* const* memories) noexcept
{
    switch (numChannels)
    {
        case 1: runCascade<1> (data, numSamples, count, orders, coefficients, memories); break;
        case 2: runCascade<2> (data, numSamples, count, orders, coefficients, memories); break;
        case 3: runCascade<3> (data, numSamples, count, orders, coefficients, memories); break;
        default: runCascade<4> (data, numSamples, count, orders, coefficients, memories); break;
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
    const float* c = state->getRawCoefficients();

    // Four channels to a pass.
    for (size_t first = 0; first < numChannels && numSamples > 0; first += 4)
    {
        const size_t count = juce::jmin<size_t> (4, numChannels - first);
        float* data[4];
        for (size_t ch = 0; ch < count; ++ch)
            data[ch] = block.getChannelPointer (first + ch);

        float* groupMemory = memory.data() + first * maxOrder;
        if (context.isBypassed)
            runStage<true> (order, count, data, numSamples, c, groupMemory);
        else
            runStage<false> (order, count, data, numSamples, c, groupMemory);
    }
}

void IirStage::processCascade (IirStage* const* stages, size_t count, juce::dsp::AudioBlock<float> block) noexcept
{
    // A shared pass needs one to four channels, every stage prepared for all of them and of
    // an order the pass knows; anything else runs stage by stage.
    const size_t numChannels = block.getNumChannels();
    bool shared = numChannels >= 1 && numChannels <= 4;
    for (size_t k = 0; k < count; ++k)
    {
        IirStage& stage = *stages[k];
        stage.adoptOrder();
        shared = shared && stage.channels >= numChannels && stage.order >= 1 && stage.order <= maxOrder;
    }

    if (! shared)
    {
        for (size_t k = 0; k < count; ++k)
            stages[k]->process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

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
        runCascade (numChannels, data, block.getNumSamples(), length, orders, coefficients, memories);
    }
}
