#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The snapshot program renders pages and widgets to PNG files for a person to look at; nothing
// is compared. Each renderer registers itself with QUILLON_SNAPSHOT and hands its images to
// 'save', which writes <name>.png into the build's test-output/ui-snapshots folder. The program
// fails only when a renderer throws or an image is empty or cannot be written.
namespace snapshots
{
using Save = std::function<void (const juce::Image& image, const juce::String& name)>;
using Renderer = void (*) (const Save&);

struct Registration
{
    Registration (const char* name, Renderer render);
};
} // namespace snapshots

#define QUILLON_SNAPSHOT(name)                                                                     \
    static void snapshot##name (const snapshots::Save&);                                           \
    static const snapshots::Registration snapshot##name##Registration (#name, snapshot##name);     \
    static void snapshot##name (const snapshots::Save& save)
