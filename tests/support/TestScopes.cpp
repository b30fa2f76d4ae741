/*
 * Points XDG_CONFIG_HOME at a new temporary directory while the scope lives. On destruction it
 * restores the earlier value, or unsets it if there was none, then deletes the directory.
 */
#include "support/TestScopes.h"

#include <cstdlib>

ConfigFolderScope::ConfigFolderScope()
    : root (juce::File::createTempFile ("quillon-config"))
{
    if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
    {
        hadOld = true;
        oldValue = old;
    }
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
}

ConfigFolderScope::~ConfigFolderScope()
{
    if (hadOld)
        setenv ("XDG_CONFIG_HOME", oldValue.c_str(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");
    root.deleteRecursively();
}
