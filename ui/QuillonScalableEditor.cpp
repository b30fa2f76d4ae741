/*
 * Wraps the main editor in a window the host can resize, showing it at one zoom. The constructor
 * reads the stored zoom, adds the main editor at its design size and listens for its resizes.
 * applyScaleAndLimits caps that zoom to the screen, sets the transform and the outer size, and
 * sets the updating flag so the resulting resized call is not taken for a user drag. A user resize
 * goes to resized, which derives the zoom from the new width and writes it to ui_scale.txt. A page
 * change resizes the main editor, and componentMovedOrResized applies the zoom to the new design
 * size.
 */
#include "ui/QuillonScalableEditor.h"

#include "core/PluginProcessor.h"
#include "core/UserFolder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The applied zoom may drop below the stored minimum so that a tall page still fits a small
    // screen; stored zooms stay within 0.7 .. 2.0.
    constexpr float minimumAppliedZoom = 0.42f;
    constexpr float minimumStoredZoom = 0.7f;
    constexpr float maximumZoom = 2.0f;

    // The file holds a few characters; anything much larger is not ours.
    constexpr juce::int64 maximumScaleFileBytes = 256;

    // Restores a flag however the scope is left.
    struct ScopedFlag
    {
        // Remembers the old value, so a nested guard restores it rather than clearing it.
        explicit ScopedFlag (bool& f) : flag (f), previous (f) { flag = true; }
        ~ScopedFlag() { flag = previous; }
        bool& flag;
        const bool previous;
    };
}

std::optional<juce::Rectangle<int>> primaryDisplayUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

juce::File getUiScaleFile()
{
    return getUserFolder().getChildFile ("ui_scale.txt");
}

float readUiScale (const juce::File& file)
{
    if (! isExistingFile (file) || file.getSize() > maximumScaleFileBytes)
        return 1.0f;

    const auto value = (float) file.loadFileAsString().trim().getDoubleValue();
    // The negated test also rejects NaN; text that does not parse reads as 0 and so gives 1.0.
    if (! (value > 0.0f))
        return 1.0f;
    return std::clamp (value, minimumStoredZoom, maximumZoom);
}

QuillonScalableEditor::QuillonScalableEditor (QuillonPluginAudioProcessor& processorToEdit, ScreenAreaLookup screenAreaLookup)
    : juce::AudioProcessorEditor (processorToEdit),
      mainEditor (processorToEdit),
      screenArea (std::move (screenAreaLookup))
{
    scale = readUiScale (getUiScaleFile());

    addAndMakeVisible (mainEditor, -1);
    mainEditor.setBounds (0, 0, mainEditor.getWidth(), mainEditor.getHeight());
    // Listening starts after the first placement, so that placement does not run
    // applyScaleAndLimits; the constructor runs it once at the end.
    mainEditor.addComponentListener (this);

    setConstrainer (&constrainer);
    setResizable (true, true);

    applyScaleAndLimits();
}

QuillonScalableEditor::~QuillonScalableEditor()
{
    mainEditor.removeComponentListener (this);
}

void QuillonScalableEditor::applyScaleAndLimits()
{
    const auto w = mainEditor.getWidth();
    const auto h = mainEditor.getHeight();
    if (w <= 0 || h <= 0)
        return;

    // Example: a 1000-high, 1920-wide screen and a 760 x 612 page give min(0.9 * 1000 / 612, 0.95
    // * 1920 / 760), which is min(1.47, 2.4) = 1.47.
    auto fit = std::numeric_limits<float>::max();
    if (screenArea != nullptr)
        if (const auto area = screenArea())
            fit = std::min (0.9f * (float) area->getHeight() / (float) h,
                            0.95f * (float) area->getWidth() / (float) w);

    // A stored 2.0 is shown at 1.47 on that screen, but scale keeps 2.0, so a bigger screen brings
    // it back.
    const auto effective = std::min (maximumZoom, std::max (minimumAppliedZoom, std::min (scale, fit)));

    // setSize below calls resized, which must not overwrite scale or the file with the capped
    // zoom.
    const ScopedFlag guard (updating);

    const auto aspect = (double) w / (double) h;
    constrainer.setFixedAspectRatio (aspect > 0.0 ? aspect : 0.0);
    // For 760 x 612 the user may drag between 532 x 428 and 1520 x 1224, in the page's own aspect
    // ratio.
    const auto minWidth = juce::roundToInt (minimumStoredZoom * (float) w);
    const auto minHeight = juce::roundToInt (minimumStoredZoom * (float) h);
    constrainer.setSizeLimits (minWidth, minHeight,
                               std::max (minWidth, juce::roundToInt (maximumZoom * (float) w)),
                               std::max (minHeight, juce::roundToInt (maximumZoom * (float) h)));

    mainEditor.setTransform (juce::AffineTransform::scale (effective));
    setSize (juce::roundToInt ((float) w * effective), juce::roundToInt ((float) h * effective));
}

void QuillonScalableEditor::resized()
{
    if (updating || mainEditor.getWidth() <= 0)
        return;

    // Example: a drag to 912 wide on a 760-wide page gives 1.2, which is stored as "1.200".
    const auto s = std::clamp ((float) getWidth() / (float) mainEditor.getWidth(), minimumStoredZoom, maximumZoom);
    scale = s;
    mainEditor.setTransform (juce::AffineTransform::scale (s));

    const auto file = getUiScaleFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String ((double) s, 3));
}

void QuillonScalableEditor::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component == &mainEditor && wasResized)
        applyScaleAndLimits();
}
