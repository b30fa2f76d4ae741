#include "dsp/Handover.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
// Every field carries the same sequence number, so a copy mixed from two publications
// shows as differing fields.
struct Stamped
{
    std::array<int, 61> fields {};
    int sequence = 0;

    void fill (int value)
    {
        fields.fill (value);
        sequence = value;
    }

    bool whole() const
    {
        for (const int f : fields)
            if (f != sequence)
                return false;
        return true;
    }
};
} // namespace

TEST (LatestValue, ReaderSeesOnlyWholeCopiesInOrderAndEndsWithTheLast)
{
    LatestValue<Stamped> mailbox;
    std::atomic<bool> writerDone { false };
    std::atomic<int> taken { 0 };
    int published = 0;

    // The writer goes on until it has published many copies and the reader has taken many.
    std::thread writer ([&]
    {
        Stamped value;
        while (published < 200000 || taken.load() < 1000)
        {
            value.fill (++published);
            mailbox.publish (value);
        }
        writerDone = true;
    });

    int torn = 0, backwards = 0, last = 0;
    Stamped received;
    const auto take = [&]
    {
        if (! mailbox.pull (received))
            return;
        ++taken;
        torn += received.whole() ? 0 : 1;
        backwards += received.sequence <= last ? 1 : 0;
        last = received.sequence;
    };

    while (! writerDone.load())
        take();
    writer.join();
    take();

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0) << "a copy older than one already taken, or the same one twice";
    EXPECT_GE (taken.load(), 1000);
    EXPECT_EQ (last, published);

    // Nothing new: the reader keeps what it has.
    received.fill (-1);
    EXPECT_FALSE (mailbox.pull (received));
    EXPECT_EQ (received.sequence, -1);
}

TEST (LatestValue, OnlyTheNewestOfSeveralPublicationsIsTaken)
{
    LatestValue<Stamped> mailbox;
    Stamped value, received;
    for (const int v : { 3, 7, 11 })
    {
        value.fill (v);
        mailbox.publish (value);
    }
    ASSERT_TRUE (mailbox.pull (received));
    EXPECT_EQ (received.sequence, 11);
    EXPECT_TRUE (received.whole());
    EXPECT_FALSE (mailbox.pull (received));

    value.fill (12);
    mailbox.publish (value);
    ASSERT_TRUE (mailbox.pull (received));
    EXPECT_EQ (received.sequence, 12);
}
