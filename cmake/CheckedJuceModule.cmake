# Replaces the passage `unchecked` in the variable named `text_var` (the text of JUCE's file
# `source`) by `checked`; the passage must be there exactly once.
function(quillon_replace_checked text_var source unchecked checked)
    string(FIND "${${text_var}}" "${unchecked}" _first)
    string(FIND "${${text_var}}" "${unchecked}" _last REVERSE)
    if(_first EQUAL -1 OR NOT _first EQUAL _last)
        message(FATAL_ERROR "${source} is not the one its checks were written for; review "
                            "${CMAKE_CURRENT_LIST_FILE} against it.")
    endif()
    string(REPLACE "${unchecked}" "${checked}" _text "${${text_var}}")
    set(${text_var} "${_text}" PARENT_SCOPE)
endfunction()

# Compiles a JUCE module from a copy of its unity source in which one of the module's files is
# replaced by a checked copy: the passage `unchecked`, which must be in that file exactly once,
# becomes `checked`. Configuring stops if JUCE's text differs, so a new JUCE gets its checks
# reviewed. With a target property name as the last argument, only targets that set that property
# compile the copy; without, every target that uses the module does.
function(quillon_checked_juce_module module file unchecked checked)
    set(_dir "${JUCE_MODULES_DIR}/${module}")
    set(_source "${_dir}/${file}")
    file(READ "${_source}" _text)
    quillon_replace_checked(_text "${_source}" "${unchecked}" "${checked}")

    get_filename_component(_name "${file}" NAME)
    set(_out "${CMAKE_BINARY_DIR}/checked_${module}")
    file(WRITE "${_out}/${_name}.in" "${_text}")
    configure_file("${_out}/${_name}.in" "${_out}/${_name}" COPYONLY)

    # The unity source, its relative includes pointed back into the module and the checked
    # file's include at the copy.
    file(READ "${_dir}/${module}.cpp" _unity)
    string(REGEX REPLACE "#include \"(${module}\\.h|[a-z_]+/)" "#include \"${_dir}/\\1" _unity "${_unity}")
    string(FIND "${_unity}" "#include \"${_source}\"" _included)
    if(_included EQUAL -1)
        message(FATAL_ERROR "${_dir}/${module}.cpp does not include ${file} as the check expects.")
    endif()
    string(REPLACE "#include \"${_source}\"" "#include \"${_out}/${_name}\"" _unity "${_unity}")
    set(_checked_unity "${_out}/${module}.cpp")
    file(WRITE "${_out}/${module}.cpp.in" "${_unity}")
    configure_file("${_out}/${module}.cpp.in" "${_checked_unity}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_source}" "${_dir}/${module}.cpp")

    get_target_property(_sources ${module} INTERFACE_SOURCES)
    if(ARGC GREATER 4)
        set(_replacement "$<IF:$<BOOL:$<TARGET_PROPERTY:${ARGV4}>>,${_checked_unity},\\1>")
    else()
        set(_replacement "${_checked_unity}")
    endif()
    list(TRANSFORM _sources REPLACE "^(.*/${module}\\.cpp)$" "${_replacement}")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${_sources}")

    # Quiet and without our precompiled header, like the module sources it stands in for.
    set(QUILLON_JUCE_MODULE_SOURCES ${QUILLON_JUCE_MODULE_SOURCES} "${_checked_unity}" PARENT_SCOPE)
endfunction()
