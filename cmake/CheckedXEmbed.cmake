# JUCE 7.0.5's XEmbedComponent, in which JUCE's VST3 host shows a plug-in's editor, answers a
# resize of the embedded window (when it may not resize that window itself) with a queued call
# that holds a raw pointer to itself: a host window deleted while that call is queued has it run
# on freed memory. Targets that set QUILLON_CHECKED_XEMBED (the host acceptance program) compile
# a copy of juce_gui_extra whose queued call first checks that the embedding still exists; every
# other target keeps the module's own source.
set(_quillon_gui_extra_dir "${JUCE_MODULES_DIR}/juce_gui_extra")
set(_quillon_xembed_source "${_quillon_gui_extra_dir}/native/juce_linux_XEmbedComponent.cpp")
file(READ "${_quillon_xembed_source}" _quillon_xembed_text)

set(_quillon_xembed_unchecked [=[
                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});
]=])
# An embedding lives in the widget list from its construction to the end of its destructor. A
# new embedding at the same address only has its own bounds synchronised again, which is harmless.
set(_quillon_xembed_checked [=[
                        MessageManager::callAsync ([this] { if (getWidgets().contains (this)) componentMovedOrResized (owner, true, true); });
]=])

string(FIND "${_quillon_xembed_text}" "${_quillon_xembed_unchecked}" _quillon_xembed_found)
if(_quillon_xembed_found EQUAL -1)
    message(FATAL_ERROR "The XEmbedComponent in ${_quillon_xembed_source} is not the one the check was written "
                        "for; review cmake/CheckedXEmbed.cmake against it.")
endif()
string(REPLACE "${_quillon_xembed_unchecked}" "${_quillon_xembed_checked}" _quillon_xembed_text "${_quillon_xembed_text}")

set(_quillon_checked_dir "${CMAKE_BINARY_DIR}/checked_xembed")
file(WRITE "${_quillon_checked_dir}/xembed.cpp.in" "${_quillon_xembed_text}")
configure_file("${_quillon_checked_dir}/xembed.cpp.in" "${_quillon_checked_dir}/juce_linux_XEmbedComponent.cpp" COPYONLY)

# The module's unity source, its relative includes pointed back into the module and the
# embedding's include at the checked copy.
file(READ "${_quillon_gui_extra_dir}/juce_gui_extra.cpp" _quillon_gui_extra_text)
string(REGEX REPLACE "#include \"(juce_gui_extra\\.h|[a-z_]+/)" "#include \"${_quillon_gui_extra_dir}/\\1"
       _quillon_gui_extra_text "${_quillon_gui_extra_text}")
string(REPLACE "#include \"${_quillon_gui_extra_dir}/native/juce_linux_XEmbedComponent.cpp\""
               "#include \"${_quillon_checked_dir}/juce_linux_XEmbedComponent.cpp\""
               _quillon_gui_extra_text "${_quillon_gui_extra_text}")
set(QUILLON_CHECKED_GUI_EXTRA "${_quillon_checked_dir}/juce_gui_extra.cpp")
file(WRITE "${_quillon_checked_dir}/gui_extra.cpp.in" "${_quillon_gui_extra_text}")
configure_file("${_quillon_checked_dir}/gui_extra.cpp.in" "${QUILLON_CHECKED_GUI_EXTRA}" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${_quillon_xembed_source}" "${_quillon_gui_extra_dir}/juce_gui_extra.cpp")

get_target_property(_quillon_gui_extra_sources juce_gui_extra INTERFACE_SOURCES)
list(TRANSFORM _quillon_gui_extra_sources
     REPLACE "^(.*/juce_gui_extra\\.cpp)$"
             "$<IF:$<BOOL:$<TARGET_PROPERTY:QUILLON_CHECKED_XEMBED>>,${QUILLON_CHECKED_GUI_EXTRA},\\1>")
set_target_properties(juce_gui_extra PROPERTIES INTERFACE_SOURCES "${_quillon_gui_extra_sources}")
