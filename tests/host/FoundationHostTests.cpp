/*
 * Loads the built VST3 bundle through JUCE's host and checks what a host sees. It checks the
 * single plug-in class it describes, its three buses, its latency, tail and program list, and the
 * bus layouts it accepts. A final test checks that audio passes through unchanged while no role is
 * selected. Each test makes a fresh instance through the host fixture and calls prepareToPlay
 * before processing.
 */
#include "HostFixture.h"

// Pulls in the VST3 SDK interface declarations only, so the test can query the hosted component's
// IUnitInfo directly.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

TEST (Host, DescribesOneFxClass)
{
    // describe() records a failure unless the bundle holds exactly one class; with none it returns
    // an empty description, so every field check below fails as well.
    const auto d = host::describe();
    EXPECT_EQ (d.name, "Quillon Plugin");
    EXPECT_EQ (d.manufacturerName, "Quillon");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
}

TEST (Host, BusesLatencyTailAndPrograms)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);

    // Two inputs (main and sidechain) and one output.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    const auto* input = plugin->getBus (true, 0);
    const auto* sidechain = plugin->getBus (true, 1);
    const auto* output = plugin->getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (input->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_EQ (sidechain->getName(), "Sidechain");
    EXPECT_EQ (sidechain->getDefaultLayout(), juce::AudioChannelSet::stereo());
    // The sidechain is checked for being off by default, not for its current state.
    EXPECT_FALSE (sidechain->isEnabledByDefault());
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    // JUCE's host lists programs only behind a program-change parameter, which a single
    // program does not get; a validator reads the component's program list instead.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    // Reaches the raw IComponent behind JUCE's hosted instance; the visitor only fills the pointer
    // when the instance is a VST3 client, so it stays null otherwise.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    // FUnknownPtr queries the component for IUnitInfo and holds null if the component does not
    // implement it.
    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (visitor.component);
    ASSERT_TRUE (units != nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);
    // Zero-initialised, so the fixed UTF-16 buffer is terminated even if the call writes nothing.
    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // The SDK's 16-bit characters are reinterpreted as JUCE's UTF-16 type so the name can be
    // compared as a juce::String.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    plugin->releaseResources();
}

TEST (Host, BusLayouts)
{
    auto plugin = host::instantiate();
    ASSERT_NE (plugin, nullptr);

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();
    // Each case gives the main input, sidechain and output sets: the sidechain may be off or
    // stereo, and a mono set on any bus is rejected.
    const struct { juce::AudioChannelSet in, side, out; bool accepted; } cases[] = {
        { stereo, off, stereo, true },
        { stereo, stereo, stereo, true },
        { stereo, mono, stereo, false },
        { mono, off, stereo, false },
        { stereo, off, mono, false },
    };
    // A VST3 host cannot remove the main input bus (it only deactivates it), so that
    // case is checked in-process by the processor's unit tests.
    for (const auto& c : cases)
    {
        // Buses are added in the plug-in's own order, main input before sidechain, since the
        // layout is matched by position.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
    }
}

TEST (Host, NoRolePassesAudioUnchanged)
{
    // The instance is created and prepared at the same rate and block size that processNoise then
    // uses.
    auto plugin = host::instantiate (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);

    // Runs 40 blocks of 256 samples of full-scale noise from seed 7; any difference at all fails.
    const auto run = host::processNoise (*plugin, 40, 256, 1.0f, 7);
    EXPECT_EQ (run.nonFinite, 0);
    EXPECT_EQ (run.maxDifference, 0.0) << "with no role the output must equal the input sample for sample";
    plugin->releaseResources();
}
