/*
 * Runs one audio processor per channel descriptor, one per room descriptor, and a master bus, but
 * each block passes audio through only the one the current selection names. A song becomes the mix
 * report text. Choosing a track finds that track's report section by name and applies the
 * section's values to its processor. The parameter tree holds the song, the report text, the
 * active track name and, at save time, the master EQ points. The message thread changes the
 * selection through the select methods and publishSelection, and the audio thread takes it over
 * with pull once per block.
 */
#include "core/PluginProcessor.h"

#include "core/LastSongFile.h"
#include "core/MixReport.h"
#include "dsp/FiniteInput.h"
#include "ui/QuillonScalableEditor.h"

#include <array>
#include <cmath>

// The main input and output are stereo and enabled; the sidechain is stereo but disabled by
// default.
juce::AudioProcessor::BusesProperties QuillonPluginAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The parameter tree is built in the initializer list, before buildRoles, because every strip,
// room and master bus is given a reference to it.
QuillonPluginAudioProcessor::QuillonPluginAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout())
{
    buildRoles();

    // Copy under the lock, apply outside it.
    const SongInfo shared = readSharedSongInfo();
    // setSongInfo is used here, not setSongInfoAndApply, so construction publishes nothing, saves
    // no file and applies no report values.
    if (shared.isSet)
        setSongInfo (shared);
}

QuillonPluginAudioProcessor::~QuillonPluginAudioProcessor() = default;

void QuillonPluginAudioProcessor::buildRoles()
{
    // The descriptors are kept in the same order as the strips, so descriptor i belongs to strip
    // i; findStripIndex and the de-esser check depend on this.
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
    // The four song properties written below are the ones readSongInfoFromState reads back after a
    // restore.
    songInfo = song.normalise();
    songInfo.isSet = true;

    auto& state = parameters.state;
    state.setProperty ("songTempo", songInfo.tempo, nullptr);
    state.setProperty ("songTuning", songInfo.tuning, nullptr);
    state.setProperty ("songKeyRoot", songInfo.keyRoot, nullptr);
    state.setProperty ("songKeyMajor", songInfo.major, nullptr);

    // The full report replaces any section text set earlier by setReportSelection; activeTrackType
    // is left unchanged.
    reportText = juce::String::fromUTF8 (buildMixReport (songInfo).c_str());
    state.setProperty ("calculatorRawText", reportText, nullptr);
}

void QuillonPluginAudioProcessor::publishSelection()
{
    // The audio thread sees selection changes only through this snapshot of the three fields, so
    // every select method must end here.
    publishedSelection.publish ({ activeTrackKind, activeStripIndex, activeRoomIndex });
}

void QuillonPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The block size is raised to at least 1, and the channel count is the total number of
    // outputs.
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock),
                                        (juce::uint32) getTotalNumOutputChannels() };
    for (auto& strip : channelStrips)
        strip->prepare (processSpec);
    for (auto& room : rooms)
        room->prepare (processSpec);
    masterBus->prepare (processSpec);

    keyDetector.prepare (sampleRate);
    setLatencySamples (0);
}

void QuillonPluginAudioProcessor::releaseResources()
{
}

void QuillonPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Works in place on the main output bus. Non-finite samples are silenced before the key
    // detector or any processor sees them.
    auto view = getBusBuffer (buffer, false, 0);
    for (int ch = 0; ch < view.getNumChannels(); ++ch)
        silenceNonFinite (view.getWritePointer (ch), view.getNumSamples());
    // The key detector receives every block, whatever the selection.
    keyDetector.process (view);

    // The selection is copied into adoptedSelection once per block, so the checks below all use
    // the same copy.
    publishedSelection.pull (adoptedSelection);
    const auto& selection = adoptedSelection;

    // Indices are checked again on the audio thread. If the kind is none or an index is out of
    // range, the block passes through unchanged apart from the non-finite cleanup.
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
    // The returned editor is owned by the caller, as the framework requires.
    return new QuillonScalableEditor (*this);
}

bool QuillonPluginAudioProcessor::hasEditor() const { return true; }
int QuillonPluginAudioProcessor::getNumPrograms() { return 1; }
int QuillonPluginAudioProcessor::getCurrentProgram() { return 0; }
void QuillonPluginAudioProcessor::setCurrentProgram (int) {}
// Validators and hosts expect every program to have a name, even the only one.
const juce::String QuillonPluginAudioProcessor::getProgramName (int) { return "Default"; }
void QuillonPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

namespace
{
// For example, index 1 with "_gain" gives the property "masterEQ1_gain".
juce::Identifier eqProperty (int index, const char* suffix)
{
    return juce::Identifier ("masterEQ" + juce::String (index) + suffix);
}

// Frequencies used when a restored state has no "_freq" property for a point.
constexpr std::array<double, 3> defaultEqFrequencies { 200.0, 2000.0, 8000.0 };

// A stored "nan" or "inf" would pass JUCE's range clamp and reach the audio and the host
// as is; such a value takes the parameter's default. Finite values keep the framework's clamp.
void defaultNonFiniteParameterValues (juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
    {
        // Entries whose id matches no parameter, or that have no value attribute, are left for the
        // framework to handle.
        const auto* parameter = parameters.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr || ! child->hasAttribute ("value"))
            continue;
        // Read as the framework reads it: text to double, then to float.
        const auto value = (float) child->getStringAttribute ("value").getDoubleValue();
        // For example, value="nan" reads as NaN and is replaced by the default converted to the
        // parameter's own range.
        if (! std::isfinite (value))
            child->setAttribute ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
}
} // namespace

void QuillonPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The master EQ points are not parameters, so each save copies them into tree properties
    // before copyState. setStateInformation reads them back under the same names.
    for (int i = 0; i < 3; ++i)
    {
        parameters.state.setProperty (eqProperty (i, "_freq"), (double) masterBus->eqFrequencyHz[(size_t) i], nullptr);
        parameters.state.setProperty (eqProperty (i, "_gain"), (double) masterBus->eqGainDb[(size_t) i], nullptr);
        parameters.state.setProperty (eqProperty (i, "_enabled"), masterBus->eqEnabled[(size_t) i], nullptr);
        parameters.state.setProperty (eqProperty (i, "_savedGain"), (double) masterBus->eqSavedGainDb[(size_t) i], nullptr);
    }

    const auto state = parameters.copyState();
    // The block is emptied first, so if no XML can be made the host receives an empty state rather
    // than old bytes.
    destination.reset();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void QuillonPluginAudioProcessor::setStateInformation (const void* data, int size)
{
    // Anything but the framework's binary XML changes nothing at all. A block cut short
    // (a damaged project) can still parse, with its later entries missing, so the text
    // length the block declares must fit in the data.
    if (data == nullptr || size <= 8
        || juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4) > (juce::uint32) (size - 8))
        return;
    // If parsing fails after the length check, every member keeps its current value.
    const auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr)
        return;
    // This runs before replaceState, so the tree never takes in a non-finite parameter value.
    defaultNonFiniteParameterValues (*xml, parameters);

    // replaceState swaps in the whole tree, so properties missing from the restored state are
    // gone; a state without "songTempo" therefore leaves no song.
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    const auto& state = parameters.state;
    // A missing property reads as empty text. When a song is present, readSongInfoFromState below
    // replaces this text with a rebuilt report.
    reportText = state.getProperty ("calculatorRawText").toString();
    activeTrackType = state.getProperty ("activeTrackType").toString();
    readSongInfoFromState();

    for (int i = 0; i < 3; ++i)
    {
        // Missing properties fall back to the default frequency and a gain of 0 dB.
        masterBus->eqFrequencyHz[(size_t) i] = (float) (double) state.getProperty (eqProperty (i, "_freq"), defaultEqFrequencies[(size_t) i]);
        masterBus->eqGainDb[(size_t) i] = (float) (double) state.getProperty (eqProperty (i, "_gain"), 0.0);
        // States saved before points could be bypassed hold only the gain in force.
        masterBus->eqEnabled[(size_t) i] = state.getProperty (eqProperty (i, "_enabled"), true);
        // The saved gain defaults to the gain just read, so this line must come after the gain.
        masterBus->eqSavedGainDb[(size_t) i] = (float) (double) state.getProperty (eqProperty (i, "_savedGain"),
                                                                                   (double) masterBus->eqGainDb[(size_t) i]);
    }
    // Publishing happens once, after all three points and their flags are restored.
    masterBus->publishEqPoints();

    // Runs last, so it works from the report text and song that the steps above have settled.
    selectActiveTrack();
}

void QuillonPluginAudioProcessor::readSongInfoFromState()
{
    const auto& state = parameters.state;
    // With no stored song, songInfo returns to unset defaults, while reportText keeps the stored
    // text and nothing is published.
    if (! state.hasProperty ("songTempo"))
    {
        songInfo = SongInfo {};
        return;
    }

    SongInfo stored;
    // Each property that is missing takes its own default: 120, 440, 9 and minor.
    stored.tempo = state.getProperty ("songTempo", 120.0);
    stored.tuning = state.getProperty ("songTuning", 440);
    stored.keyRoot = state.getProperty ("songKeyRoot", 9);
    stored.major = state.getProperty ("songKeyMajor", false);
    songInfo = stored.normalise();
    songInfo.isSet = true;

    // The processor works from the rebuilt report; the tree keeps the stored text until
    // it is next written.
    reportText = juce::String::fromUTF8 (buildMixReport (songInfo).c_str());
    // Unlike setSongInfo, this restore path also publishes the song.
    publishSharedSongInfo (songInfo);
}

//==============================================================================
void QuillonPluginAudioProcessor::setSongInfoAndApply (const SongInfo& song)
{
    // setSongInfo normalises first, so the published and saved copies are the normalised song. The
    // report is reapplied last, so it uses the text that setSongInfo just rebuilt.
    setSongInfo (song);
    publishSharedSongInfo (songInfo);
    saveLastSong (songInfo);
    reapplyReportSettings();
}

int QuillonPluginAudioProcessor::findStripIndex (const juce::String& name) const
{
    // Linear search by display name that returns the first match, or -1 when no name matches.
    for (size_t i = 0; i < channelDescriptors.size(); ++i)
        if (channelDescriptors[i].name == name)
            return (int) i;
    return -1;
}

int QuillonPluginAudioProcessor::findRoomIndex (const juce::String& name) const
{
    for (size_t i = 0; i < roomDescriptors.size(); ++i)
        if (roomDescriptors[i].name == name)
            return (int) i;
    return -1;
}

ChannelStripProcessor* QuillonPluginAudioProcessor::activeStrip() const
{
    // Both -1 and any out-of-range index give null, and every apply and get method below treats
    // null as nothing to do.
    if (activeStripIndex >= 0 && (size_t) activeStripIndex < channelStrips.size())
        return channelStrips[(size_t) activeStripIndex].get();
    return nullptr;
}

RoomProcessor* QuillonPluginAudioProcessor::activeRoom() const
{
    if (activeRoomIndex >= 0 && (size_t) activeRoomIndex < rooms.size())
        return rooms[(size_t) activeRoomIndex].get();
    return nullptr;
}

void QuillonPluginAudioProcessor::returnActiveStripToNormalChain()
{
    if (auto* strip = activeStrip())
        strip->listenBand.store (-2);
}

void QuillonPluginAudioProcessor::selectStrip (int index)
{
    returnActiveStripToNormalChain();
    activeTrackKind = ActiveTrackKind::channelStrip;
    // The index is not checked here; activeStrip and processBlock each check it before use.
    activeStripIndex = index;
    activeRoomIndex = -1;
    publishSelection();
}

void QuillonPluginAudioProcessor::selectRoom (int index)
{
    returnActiveStripToNormalChain();
    activeTrackKind = ActiveTrackKind::room;
    activeStripIndex = -1;
    activeRoomIndex = index;
    publishSelection();
}

void QuillonPluginAudioProcessor::selectMaster()
{
    returnActiveStripToNormalChain();
    activeTrackKind = ActiveTrackKind::master;
    activeStripIndex = -1;
    activeRoomIndex = -1;
    publishSelection();
}

void QuillonPluginAudioProcessor::applyStripSettings (const ReportValues& values)
{
    if (auto* strip = activeStrip())
        strip->applyReportValues (values);
}

void QuillonPluginAudioProcessor::applyStripRoomSettings (const ReportValues& values)
{
    if (auto* strip = activeStrip())
        strip->applyRoomValues (values);
}

void QuillonPluginAudioProcessor::applyRoomSettings (const ReportValues& values)
{
    if (auto* room = activeRoom())
        room->applyReportValues (values);
}

void QuillonPluginAudioProcessor::applyMasterSettings (const ReportValues& values)
{
    masterBus->applyReportValues (values);
}

void QuillonPluginAudioProcessor::setStripListenBand (int band)
{
    // Ignored unless a channel strip is the active track.
    if (activeTrackKind != ActiveTrackKind::channelStrip)
        return;
    if (auto* strip = activeStrip())
        strip->listenBand.store (band);
}

void QuillonPluginAudioProcessor::setMasterSoloBand (int band)
{
    // The band is stored as given, without a range check.
    masterBus->soloBand.store (band);
}

int QuillonPluginAudioProcessor::getMasterSoloBand() const
{
    return masterBus->soloBand.load();
}

void QuillonPluginAudioProcessor::setReportSelection (const juce::String& text, const ResultSection& section)
{
    // Both values go into the tree so the next save keeps them. Nothing is applied here;
    // reapplyReportSettings or selectActiveTrack does that.
    reportText = text;
    activeTrackType = section.name;
    parameters.state.setProperty ("calculatorRawText", reportText, nullptr);
    parameters.state.setProperty ("activeTrackType", activeTrackType, nullptr);
}

bool QuillonPluginAudioProcessor::readActiveSection (ReportValues& all, ReportValues& section) const
{
    // The section list is rebuilt on each call, and the first section whose name equals
    // activeTrackType is used. On false, both outputs are left untouched.
    for (const auto& candidate : buildResultSections())
    {
        if (candidate.name == activeTrackType)
        {
            // all holds every key of the whole text; section holds only the rows of the matched
            // section.
            all = parseKeyValueLines (reportText);
            section = sectionValues (all, candidate);
            return true;
        }
    }
    return false;
}

void QuillonPluginAudioProcessor::reapplyReportSettings()
{
    if (activeTrackType.isEmpty() || reportText.isEmpty())
        return;

    ReportValues all, values;
    if (! readActiveSection (all, values))
        return;

    switch (activeTrackKind)
    {
        case ActiveTrackKind::channelStrip:
            // A strip gets its own section's values, while applyRoomValues receives the whole
            // report.
            applyStripSettings (values);
            applyStripRoomSettings (all);
            break;
        case ActiveTrackKind::room:
            applyRoomSettings (values);
            break;
        case ActiveTrackKind::master:
            applyMasterSettings (values);
            break;
        case ActiveTrackKind::none:
            break;
    }
}

void QuillonPluginAudioProcessor::selectActiveTrack()
{
    if (activeTrackType.isEmpty())
        return;

    ReportValues all, values;
    if (! readActiveSection (all, values))
        return;

    // Strip names are checked first, then room names, then the literal "Master". A name that
    // matches none of them leaves the selection unchanged.
    if (const int s = findStripIndex (activeTrackType); s >= 0)
    {
        selectStrip (s);
        // Values are applied after selectStrip, so activeStrip already points at the new strip.
        applyStripSettings (values);
        // A strip that owns a room takes its room's values too, so a restored project
        // sounds the same whether or not the editor was opened.
        if (channelDescriptors[(size_t) s].hasRoom)
            applyStripRoomSettings (all);
    }
    else if (const int r = findRoomIndex (activeTrackType); r >= 0)
    {
        selectRoom (r);
        applyRoomSettings (values);
    }
    else if (activeTrackType == "Master")
    {
        selectMaster();
        applyMasterSettings (values);
    }
}

float QuillonPluginAudioProcessor::getStripCompressorReduction() const
{
    const auto* strip = activeStrip();
    // Returns 0 when no strip is active.
    return strip != nullptr ? strip->compressorGainReductionDb.load() : 0.0f;
}

float QuillonPluginAudioProcessor::getStripDeEsserReduction() const
{
    const auto* strip = activeStrip();
    // A non-null strip means activeStripIndex is within the strips, which have one entry per
    // descriptor, so the descriptor lookup uses the same index.
    if (strip == nullptr || ! channelDescriptors[(size_t) activeStripIndex].hasDeEsser)
        return 0.0f;
    return strip->deEsser.gainReductionDb.load();
}

float QuillonPluginAudioProcessor::getMasterBandReduction (int band) const
{
    // Only bands 0 to 3 exist; any other index reads as 0 dB.
    if (band < 0 || band > 3)
        return 0.0f;
    return masterBus->bandGainReductionDb[(size_t) band].load();
}

float QuillonPluginAudioProcessor::getMasterShortTermLoudness() const
{
    return masterBus->shortTermLoudness.load();
}

bool QuillonPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The main input and output must both be stereo. A sidechain, if present and enabled, must
    // also be stereo.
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
    // The host takes ownership of the returned processor.
    return new QuillonPluginAudioProcessor();
}
