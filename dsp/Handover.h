#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// Wait-free "latest value" mailbox between one writer thread and one reader thread
// (a triple buffer). The writer fills its own slot and publishes it with one atomic
// exchange; the reader takes the newest slot at the start of its block. Neither side
// ever blocks, allocates or sees a half-written value. T must be a plain struct of
// fixed-size fields: nothing that owns heap memory crosses threads.
template <typename T>
class LatestValue
{
    static_assert (std::is_trivially_copyable_v<T>, "only plain fixed-size settings may cross threads");

public:
    LatestValue() = default;
    explicit LatestValue (const T& initial) { slots.fill (initial); }

    // Writer side: hands over a complete copy.
    void publish (const T& value) noexcept
    {
        slots[(std::size_t) writeIndex] = value;
        writeIndex = middle.exchange (writeIndex | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    // Reader side: when a newer value was published since the last call, copies it into
    // destination and returns true; otherwise leaves destination alone and returns false.
    bool pull (T& destination) noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshBit) == 0)
            return false;

        readIndex = middle.exchange (readIndex, std::memory_order_acq_rel) & indexMask;
        destination = slots[(std::size_t) readIndex];
        return true;
    }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<T, 3> slots {};
    int writeIndex = 0;             // owned by the writer
    int readIndex = 1;              // owned by the reader
    std::atomic<int> middle { 2 };  // the slot in between, plus the "fresh" flag
};
