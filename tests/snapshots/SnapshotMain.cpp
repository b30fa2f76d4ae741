/*
 * Collects snapshot renderers into a registry as static Registration objects are constructed, then
 * runs each one whose name matches the optional filter. Each renderer gets a save callback that
 * writes PNG files into the output folder. The written and failed counts are shared by the save
 * lambdas and the exception handler, and together they decide the exit code.
 */
#include "Snapshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace
{
    struct Entry
    {
        const char* name;
        snapshots::Renderer render;
    };

    // The registry is a function-local static, so it exists before the first Registration in any
    // other file pushes into it, whatever order the files' statics are initialised in.
    std::vector<Entry>& registry()
    {
        static std::vector<Entry> entries;
        return entries;
    }
} // namespace

snapshots::Registration::Registration (const char* name, Renderer render)
{
    registry().push_back ({ name, render });
}

// Usage: quillon_snapshots [output folder] [name filter]
int main (int argc, char** argv)
{
    // Keeps JUCE's GUI subsystem initialised until main returns, so every renderer runs inside it.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = argc > 1 ? juce::File (juce::String (argv[1]))
                                 : juce::File (QUILLON_TEST_OUTPUT_DIR).getChildFile ("ui-snapshots");
    const juce::String filter = argc > 2 ? juce::String (argv[2]) : juce::String();
    // createDirectory also reports success when the folder already exists, so a rerun writes into
    // the same place.
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    int written = 0, failed = 0;
    for (const auto& entry : registry())
    {
        // The filter is a case-insensitive substring test, so a filter of "routing" selects
        // RoutingMap. An empty filter runs every renderer.
        if (filter.isNotEmpty() && ! juce::String (entry.name).containsIgnoreCase (filter))
            continue;

        const snapshots::Save save = [&] (const juce::Image& image, const juce::String& name)
        {
            const auto file = folder.getChildFile (name + ".png");
            // The old file is removed first, so a failed write leaves no stale image behind that
            // looks current.
            file.deleteFile();
            bool ok = image.isValid() && image.getWidth() > 0 && image.getHeight() > 0;
            if (ok)
            {
                juce::FileOutputStream out (file);
                ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
            }
            if (ok)
                ++written;
            else
            {
                ++failed;
                std::fprintf (stderr, "%s: cannot write %s\n", entry.name, file.getFullPathName().toRawUTF8());
            }
        };

        try
        {
            // If a renderer throws after saving some images, those stay counted as written, and
            // the throw adds one failure.
            entry.render (save);
        }
        catch (const std::exception& e)
        {
            ++failed;
            std::fprintf (stderr, "%s: %s\n", entry.name, e.what());
        }
    }

    std::printf ("%d snapshots written to %s, %d failed\n", written, folder.getFullPathName().toRawUTF8(), failed);
    // The exit code is 0 only when nothing failed and at least one image was written, so a filter
    // that matches no renderer also fails the run.
    return failed == 0 && written > 0 ? 0 : 1;
}
