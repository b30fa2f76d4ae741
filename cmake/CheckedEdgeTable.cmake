# JUCE 7.0.5's software renderer, clipping a shape against a non-rectangular region, copies the
# rest of a row of edges to the scratch row below the table with memcpy, one element too many.
# When that row is the table's last and is full, the two ranges overlap by that element: undefined
# behaviour, which AddressSanitizer stops on while the editor paints. Every target that uses
# juce_graphics (the plug-in and the test programs) compiles a copy that moves the row instead;
# the elements the renderer reads afterwards are the same.
include(${CMAKE_SOURCE_DIR}/cmake/CheckedJuceModule.cmake)

quillon_checked_juce_module(juce_graphics geometry/juce_EdgeTable.cpp [=[
                    memcpy (temp, src1, (size_t) srcNum1 * 2 * sizeof (int));
]=] [=[
                    memmove (temp, src1, (size_t) srcNum1 * 2 * sizeof (int));
]=])
