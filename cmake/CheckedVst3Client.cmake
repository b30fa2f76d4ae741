# JUCE 7.0.5's VST3 client trusts the size it finds before the "JUCEPrivateData" marker at
# the end of a state, so a few damaged bytes in a project make it read far outside the
# block and crash the host. The bundle compiles a copy of the client that checks that size
# (and otherwise leaves the client as it is) in place of the module's own source.
set(_quillon_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_quillon_client_wrapper "${_quillon_client_dir}/VST3/juce_VST3_Wrapper.cpp")
file(READ "${_quillon_client_wrapper}" _quillon_client_text)

set(_quillon_unchecked [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]=])
set(_quillon_checked [=[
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

string(FIND "${_quillon_client_text}" "${_quillon_unchecked}" _quillon_found)
if(_quillon_found EQUAL -1)
    message(FATAL_ERROR "The VST3 client in ${_quillon_client_wrapper} is not the one the size check was written "
                        "for; review cmake/CheckedVst3Client.cmake against it.")
endif()
string(REPLACE "${_quillon_unchecked}" "${_quillon_checked}" _quillon_client_text "${_quillon_client_text}")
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
