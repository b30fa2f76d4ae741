/*
 * Tests the plug-in as a host sees it, through the host fixture's helpers for creating instances,
 * reading and writing component state and processing noise. State blocks are JUCE binary XML:
 * blocks are built with copyXmlToBinary and read back with getXmlFromBinary. The first test
 * restores a song into one instance and checks what a second instance in the same process starts
 * with. The second feeds corrupt blocks and checks that unparsable ones, or damage to JUCE's
 * appended data, leave the saved state exactly as it was. The third checks that a restored role
 * changes the audio.
 */
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Wraps XML text as a state block; the parse result is dereferenced unchecked, so the text must be
// well-formed XML.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// Returns null when the plug-in's current state is not readable JUCE binary XML.
std::unique_ptr<juce::XmlElement> ourTree (juce::AudioPluginInstance& plugin)
{
    const auto block = host::componentState (plugin);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

TEST (HostState, RestoredSongReachesLaterInstancesWithItsReport)
{
    auto first = host::instantiate();
    ASSERT_NE (first, nullptr);
    // The first instance gets song fields and a role; the rest of the test checks which of these
    // carry over to a new instance.
    host::setComponentState (*first, blockFromXml ("<PARAMETERS songTempo=\"97.3\" songTuning=\"432\" songKeyRoot=\"2\""
                                                   " songKeyMajor=\"1\" activeTrackType=\"Kick\"/>"));
    const auto restored = ourTree (*first);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("activeTrackType"), "Kick");
    // An exact double comparison holds because the attribute is parsed from the same text that was
    // stored.
    EXPECT_EQ (restored->getDoubleAttribute ("songTempo"), 97.3);

    // A second instance in the same host process starts with that song, its report
    // written into its state.
    auto second = host::instantiate();
    ASSERT_NE (second, nullptr);
    const auto tree = ourTree (*second);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getDoubleAttribute ("songTempo"), 97.3);
    EXPECT_EQ (tree->getIntAttribute ("songTuning"), 432);
    EXPECT_EQ (tree->getIntAttribute ("songKeyRoot"), 2);
    EXPECT_TRUE (tree->getBoolAttribute ("songKeyMajor"));
    const auto report = tree->getStringAttribute ("calculatorRawText");
    EXPECT_TRUE (report.startsWith ("QUILLON \n"));
    // Trailing whitespace is trimmed first so a final newline does not count as an extra empty
    // line.
    EXPECT_EQ (juce::StringArray::fromLines (report.trimEnd()).size(), 316);
    // 60000 / 97.3 is 616.65 ms per beat, and 0.375 of that is 231.24, shown with one decimal.
    EXPECT_TRUE (report.contains ("Delay: 231.2 \n")); // three eighths of a beat at 97.3 BPM
    EXPECT_EQ (tree->getStringAttribute ("activeTrackType"), ""); // the role is not shared
}

TEST (HostState, CorruptBlocksNeverCrashAndNeverChangeTheState)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);
    // A known state with a role and one PARAM child; every unparsable block must leave exactly
    // this state.
    host::setComponentState (*plugin, blockFromXml ("<PARAMETERS songTempo=\"88\" activeTrackType=\"Master\">"
                                                    "<PARAM id=\"master_outputGain\" value=\"3\"/></PARAMETERS>"));
    const auto good = host::componentState (*plugin);
    // The writes at offset 4 and the random byte positions below need a block comfortably larger
    // than the 8-byte header.
    ASSERT_GT (good.getSize(), 16u);

    // A fixed seed makes the set of corrupt blocks the same on every run.
    std::mt19937 rng (1234);
    auto randomByte = [&rng] { return (char) std::uniform_int_distribution<int> (0, 255) (rng); };

    std::vector<juce::MemoryBlock> corrupt;
    // 40 blocks of 1 to 600 random bytes.
    for (int i = 0; i < 40; ++i)
    {
        juce::MemoryBlock random ((size_t) std::uniform_int_distribution<int> (1, 600) (rng));
        for (size_t b = 0; b < random.getSize(); ++b)
            random[b] = randomByte();
        corrupt.push_back (random);
    }
    // Prefixes of the good block: shorter than the header, exactly the header, one byte past it, a
    // third and a half.
    for (size_t length : { (size_t) 1, (size_t) 4, (size_t) 8, (size_t) 9, good.getSize() / 3, good.getSize() / 2 })
        corrupt.emplace_back (good.getData(), length);
    // Overwrites the 4-byte declared size at offset 4, stored little-endian, with zero and with
    // values far past the block's end.
    for (juce::uint32 declared : { 0u, 0x7fffffffu, 0x80000000u, 0xfffffff0u })
    {
        auto block = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (declared);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &le, 4);
        corrupt.push_back (block);
    }
    // 60 copies of the good block, each with one bit flipped at a random position.
    for (int i = 0; i < 60; ++i)
    {
        auto block = good;
        const auto at = (size_t) std::uniform_int_distribution<int> (0, (int) block.getSize() - 1) (rng);
        block[at] = (char) (block[at] ^ (char) (1 << std::uniform_int_distribution<int> (0, 7) (rng)));
        corrupt.push_back (block);
    }

    int refused = 0;
    for (const auto& block : corrupt)
    {
        host::setComponentState (*plugin, block);
        // Only blocks JUCE's own parser rejects are required to leave the state alone; a block
        // that still parses may legitimately change it.
        const bool parsable = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()) != nullptr;
        if (! parsable)
        {
            ++refused;
            // ASSERT stops at the first offending block, so later blocks are not compared against
            // a state that has already changed.
            ASSERT_EQ (host::componentState (*plugin), good) << "a block the plug-in cannot parse changed its state";
        }
        else
        {
            // Puts the reference state back so the next block is judged against it.
            host::setComponentState (*plugin, good); // a flip that still parses is a legitimate state
        }
    }
    // Of the 110 blocks, more than 50 must take the refusal path, so the check above is actually
    // exercised.
    EXPECT_GT (refused, 50);

    // JUCE's client appends its own data behind ours: a zero, that data, its size and the
    // marker "JUCEPrivateData". A damaged size there must not make the client read outside
    // the block; our state inside it is intact and comes back.
    const juce::String marker ("JUCEPrivateData");
    const auto markerSize = (size_t) marker.length();
    ASSERT_GT (good.getSize(), markerSize + 16);
    // Confirms the block ends with the marker, so the trailer layout the following offsets assume
    // is really there.
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + good.getSize() - markerSize,
                                       (int) markerSize),
               marker);
    // The 8-byte size of JUCE's data sits just before the marker.
    const auto sizeAt = good.getSize() - markerSize - 8;
    juce::uint64 storedSize = 0;
    std::memcpy (&storedSize, static_cast<const char*> (good.getData()) + sizeAt, 8);
    storedSize = juce::ByteOrder::swapIfBigEndian (storedSize);
    ASSERT_GT (storedSize, 0u);
    const juce::uint64 total = good.getSize();
    // Claimed sizes one past the real one, near the header and marker boundaries, the whole block
    // and beyond, around the 32-bit limits, the 64-bit extremes, and the real size with bit 40
    // set.
    for (const juce::uint64 claimed : { storedSize + 1, total - markerSize - 16, total - markerSize - 15, total - markerSize - 8,
                                        total, total + 4096, (juce::uint64) 0x7fffffff, (juce::uint64) 0x80000000,
                                        (juce::uint64) 0xffffffff, (juce::uint64) 0x100000000ull,
                                        (juce::uint64) 0x7fffffffffffffffull, ~(juce::uint64) 0, storedSize | (1ull << 40) })
    {
        auto block = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (claimed);
        std::memcpy (static_cast<char*> (block.getData()) + sizeAt, &le, 8);
        host::setComponentState (*plugin, block);
        ASSERT_EQ (host::componentState (*plugin), good) << "private data size " << claimed;
    }
    // Flip positions are counted back from the block's end, across the last storedSize +
    // markerSize + 16 bytes.
    const auto trailer = (int) (storedSize + markerSize + 16);
    for (int i = 0; i < 300; ++i)
    {
        auto block = good;
        const auto at = block.getSize() - 1 - (size_t) std::uniform_int_distribution<int> (0, trailer - 1) (rng);
        block[at] = (char) (block[at] ^ (char) (1 << std::uniform_int_distribution<int> (0, 7) (rng)));
        host::setComponentState (*plugin, block);
        // A flip inside JUCE's own data may change its bypass flag; ours stays as it was.
        const auto state = host::componentState (*plugin);
        // Our part is the 8-byte header, the declared XML length and its terminating zero; a
        // declared 500 means the first 509 bytes are compared.
        const auto ours = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + 4) + 9;
        // Only that prefix is compared, because the appended data may legitimately change.
        ASSERT_TRUE (state.getSize() >= ours && std::memcmp (state.getData(), good.getData(), ours) == 0)
            << "byte " << at << " flipped";
        // Restores the reference before the next flip.
        host::setComponentState (*plugin, good);
    }
}

TEST (HostState, RestoredRoleProcessesTheAudio)
{
    // A strip, a room and the master.
    for (const char* role : { "Kick", "Vocal Room", "Master" })
    {
        SCOPED_TRACE (role);
        auto plugin = host::instantiate (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        host::setComponentState (*plugin, blockFromXml (juce::String ("<PARAMETERS songTempo=\"120\" songTuning=\"440\""
                                                                      " songKeyRoot=\"9\" songKeyMajor=\"0\" activeTrackType=\"")
                                                        + role + "\"/>"));
        // Prepares after the restore so the restored role is in place before the first block.
        plugin->prepareToPlay (48000.0, 256);

        // A maximum difference above 0.01 is taken as the role having acted on the noise.
        const auto run = host::processNoise (*plugin, 80, 256, 0.5f, 5);
        EXPECT_EQ (run.nonFinite, 0);
        const double difference = run.maxDifference;
        EXPECT_GT (difference, 0.01) << "the restored role left the audio unchanged";

        const auto tree = ourTree (*plugin);
        ASSERT_NE (tree, nullptr);
        // The role is still reported after processing.
        EXPECT_EQ (tree->getStringAttribute ("activeTrackType"), role);
        plugin->releaseResources();
    }
}
