# JUCE 7.0.5's XEmbedComponent, in which JUCE's VST3 host shows a plug-in's editor, answers a
# resize of the embedded window (when it may not resize that window itself) with a queued call
# that holds a raw pointer to itself: a host window deleted while that call is queued has it run
# on freed memory. Targets that set QUILLON_CHECKED_XEMBED (the host acceptance program) compile
# a copy of juce_gui_extra whose queued call first checks that the embedding still exists; every
# other target keeps the module's own source.
include(${CMAKE_SOURCE_DIR}/cmake/CheckedJuceModule.cmake)

# An embedding lives in the widget list from its construction to the end of its destructor. A
# new embedding at the same address only has its own bounds synchronised again, which is harmless.
quillon_checked_juce_module(juce_gui_extra native/juce_linux_XEmbedComponent.cpp [=[
                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});
]=] [=[
                        MessageManager::callAsync ([this] { if (getWidgets().contains (this)) componentMovedOrResized (owner, true, true); });
]=] QUILLON_CHECKED_XEMBED)
