# The bundle compiles a copy of JUCE 7.0.5's VST3 client, with the checks below, in place of the
# module's own source; otherwise the client is left as it is.
set(_quillon_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_quillon_client_wrapper "${_quillon_client_dir}/VST3/juce_VST3_Wrapper.cpp")
file(READ "${_quillon_client_wrapper}" _quillon_client_text)

include(${CMAKE_SOURCE_DIR}/cmake/CheckedJuceModule.cmake)

# Replaces one passage of the client, which must be there exactly once.
function(quillon_check_client unchecked checked)
    quillon_replace_checked(_quillon_client_text "${_quillon_client_wrapper}" "${unchecked}" "${checked}")
    set(_quillon_client_text "${_quillon_client_text}" PARENT_SCOPE)
endfunction()

# The client trusts the size it finds before the "JUCEPrivateData" marker at the end of a
# state, so a few damaged bytes in a project make it read far outside the block and crash the
# host.
quillon_check_client([=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]=] [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A damaged size that the block cannot hold: skip the private data and let
                // the processor check its own data, which starts the block.
                const auto available = size - jucePrivDataIdentifierSize - sizeof (uint64);

                if (available < sizeof (uint64) || privateDataSize > available - sizeof (uint64))
                {
                    pluginInstance->setStateInformation (data, sizeAsInt);
                    return;
                }

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]=])

# A non-finite value from the host (a damaged automation lane, a buggy host) passes the
# clamps of the client and of the parameter's range, becomes the parameter's value and is
# sent as is to the parameter's listeners (the editor's controls). Every host value reaches a
# parameter through setValueAndNotifyIfChanged, from the edit controller and from a block's
# parameter changes: there a non-finite one is dropped, so the parameter keeps its value.
quillon_check_client([=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
        return;
]=] [=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    // A non-finite value from the host: the parameter keeps the value it has.
    if (! std::isfinite (newValue) || param.getValue() == newValue)
        return;
]=])

# The edit controller stores the host's value before handing it on, and that copy is what the
# host reads back: it keeps the value it has too, for every caller of the parameter's setter.
quillon_check_client([=[
        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);
]=] [=[
        bool setNormalized (Vst::ParamValue v) override
        {
            // A non-finite value: keep the value the host reads back.
            if (! std::isfinite (v))
                return false;

            v = jlimit (0.0, 1.0, v);
]=])

# The host's call with a non-finite value answers that the value was refused. A host that keeps
# what it sent whatever the answer is asked to read the values again: posted to the message
# thread, so never from inside the host's call nor from a thread the host called on from
# elsewhere, and at most once per turn of the message loop however many such values arrive
# (each request makes the host read every parameter again).
quillon_check_client([=[
    //==============================================================================
    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]=] [=[
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        if (! std::isfinite (value))
        {
            if (getParameterObject (tag) != nullptr)
                valuesToReadAgain.triggerAsyncUpdate();

            return kResultFalse;
        }

        return EditController::setParamNormalized (tag, value);
    }

    struct ValuesToReadAgain final : public AsyncUpdater
    {
        explicit ValuesToReadAgain (JuceVST3EditController& c) : controller (c) {}
        ~ValuesToReadAgain() override { cancelPendingUpdate(); }

        void handleAsyncUpdate() override
        {
            if (auto* handler = controller.getComponentHandler())
                handler->restartComponent (Vst::kParamValuesChanged);
        }

        JuceVST3EditController& controller;
    };

    ValuesToReadAgain valuesToReadAgain { *this };

    //==============================================================================
    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]=])
# The text of a non-finite value the host asks about is the text of the parameter's value.
quillon_check_client([=[
                toString128 (result, param.getText ((float) value, 128));
]=] [=[
                toString128 (result, param.getText (std::isfinite (value) ? (float) value : param.getValue(), 128));
]=])

# The copy lives in the build folder: its relative includes point back into the module.
string(REPLACE "#include \"../utility/" "#include \"${_quillon_client_dir}/utility/"
       _quillon_client_text "${_quillon_client_text}")

set(QUILLON_CHECKED_VST3_CLIENT "${CMAKE_BINARY_DIR}/checked_vst3_client/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${CMAKE_BINARY_DIR}/checked_vst3_client/client.cpp.in" "${_quillon_client_text}")
configure_file("${CMAKE_BINARY_DIR}/checked_vst3_client/client.cpp.in" "${QUILLON_CHECKED_VST3_CLIENT}" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_quillon_client_wrapper}")

get_target_property(_quillon_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER _quillon_client_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(APPEND _quillon_client_sources "${QUILLON_CHECKED_VST3_CLIENT}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_quillon_client_sources}")
# JUCE's code, not ours to keep warning-free.
set_source_files_properties("${QUILLON_CHECKED_VST3_CLIENT}" PROPERTIES COMPILE_OPTIONS "-w")
