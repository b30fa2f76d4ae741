/*
 * Lists track roles by report section name, with the empty no-role name first. It selects a role
 * by name after making sure a song is set.
 */
#include "support/Roles.h"

#include <gtest/gtest.h>

namespace roles
{
std::vector<juce::String> all()
{
    std::vector<juce::String> names { juce::String() };
    for (const auto& section : buildResultSections())
        names.push_back (section.name);
    return names;
}

void select (QuillonPluginAudioProcessor& processor, const juce::String& name)
{
    if (name.isEmpty())
        return;

    if (! processor.songInfo.isSet)
        processor.setSongInfo (SongInfo {});

    for (const auto& section : buildResultSections())
        if (section.name == name)
        {
            processor.setReportSelection (processor.reportText, section);
            processor.selectActiveTrack();
            return;
        }
    // An unknown name records a test failure but lets the test go on.
    ADD_FAILURE() << "no report section named " << name;
}

juce::String describe (const juce::String& name)
{
    return name.isEmpty() ? juce::String ("no role") : name;
}
} // namespace roles
