/*
 * Finds the per-user folder, using XDG_CONFIG_HOME only when it is an absolute path, and checks
 * whether a path names an existing regular file.
 */
#include "core/UserFolder.h"

#include <cstdlib>
#include <sys/stat.h>

juce::File getUserFolder()
{
    juce::File base;
    // A relative or empty value is ignored, and the application data folder is used instead.
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        base = juce::File (juce::String::fromUTF8 (xdg));
    else
        base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    return base.getChildFile ("Quillon");
}

bool isExistingFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    if (::stat (path.toRawUTF8(), &info) != 0)
        return false;
    return S_ISREG (info.st_mode);
}
