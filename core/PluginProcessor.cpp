#include "core/PluginProcessor.h"

#include "core/MixReport.h"

juce::AudioProcessor::BusesProperties QuillonPluginAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

QuillonPluginAudioProcessor::QuillonPluginAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout())
{
    buildRoles();

    // Copy under the lock, apply outside it.
    const SongInfo shared = readSharedSongInfo();
    if (shared.isSet)
        setSongInfo (shared);
}

QuillonPluginAudioProcessor::~QuillonPluginAudioProcessor() = default;

void QuillonPluginAudioProcessor::buildRoles()
{
    channelDescriptors = buildChannelDescriptors();
    for (const auto& descriptor : channelDescriptors)
        channelStrips.push_back (std::make_unique<ChannelStripProcessor> (descriptor, parameters));

    roomDescriptors = buildRoomDescriptors();
    for (const auto& descriptor : roomDescriptors)
        rooms.push_back (std::make_unique<RoomProcessor> (descriptor, parameters));

    masterBus = std::make_unique<MasterBusProcessor> (parameters);
}

const juce::String QuillonPluginAudioProcessor::getName() const
{
    return "Quillon Plugin";
}

void QuillonPluginAudioProcessor::setSongInfo (const SongInfo& song)
{
    songInfo = song.normalise();
    songInfo.isSet = true;

    auto& state = parameters.state;
    state.setProperty ("songTempo", songInfo.tempo, nullptr);
    state.setProperty ("songTuning", songInfo.tuning, nullptr);
    state.setProperty ("songKeyRoot", songInfo.keyRoot, nullptr);
    state.setProperty ("songKeyMajor", songInfo.major, nullptr);

    reportText = juce::String::fromUTF8 (buildMixReport (songInfo).c_str());
    state.setProperty ("calculatorRawText", reportText, nullptr);
}

void QuillonPluginAudioProcessor::publishSelection()
{
    publishedSelection.publish ({ activeTrackKind, activeStripIndex, activeRoomIndex });
}

void QuillonPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock),
                                        (juce::uint32) getTotalNumOutputChannels() };
    for (auto& strip : channelStrips)
        strip->prepare (spec);
    for (auto& room : rooms)
        room->prepare (spec);
    masterBus->prepare (spec);

    keyDetector.prepare (sampleRate);
    setLatencySamples (0);
}

void QuillonPluginAudioProcessor::releaseResources()
{
}

void QuillonPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto view = getBusBuffer (buffer, false, 0);
    keyDetector.process (view);

    publishedSelection.pull (adoptedSelection);
    const auto& selection = adoptedSelection;

    if (selection.kind == ActiveTrackKind::channelStrip && selection.stripIndex >= 0
        && (size_t) selection.stripIndex < channelStrips.size())
        channelStrips[(size_t) selection.stripIndex]->process (view);
    else if (selection.kind == ActiveTrackKind::room && selection.roomIndex >= 0
             && (size_t) selection.roomIndex < rooms.size())
        rooms[(size_t) selection.roomIndex]->process (view);
    else if (selection.kind == ActiveTrackKind::master)
        masterBus->process (view);
}

double QuillonPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillonPluginAudioProcessor::acceptsMidi() const { return false; }
bool QuillonPluginAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuillonPluginAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool QuillonPluginAudioProcessor::hasEditor() const { return true; }
int QuillonPluginAudioProcessor::getNumPrograms() { return 1; }
int QuillonPluginAudioProcessor::getCurrentProgram() { return 0; }
void QuillonPluginAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillonPluginAudioProcessor::getProgramName (int) { return {}; }
void QuillonPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuillonPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void QuillonPluginAudioProcessor::setStateInformation (const void* data, int size)
{
    // Anything but the framework's binary XML with our root changes nothing.
    const auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

bool QuillonPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.inputBuses.size() > 1 && ! layouts.inputBuses[1].isDisabled())
        return layouts.inputBuses[1] == juce::AudioChannelSet::stereo();
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillonPluginAudioProcessor();
}
