#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// One clickable channel, bus or master node, in design-canvas units.
struct RoutingNode
{
    juce::Rectangle<float> bounds;
    juce::String id;        // handed to onChannelPicked
    juce::String label;     // drawn in the node
    bool isChannel = false; // pill-shaped, cream
    bool isMaster = false;  // green sunburst
    float fontSize = 13.0f;
};

// A caption without interaction, in design-canvas units.
struct RoutingLabel
{
    juce::Rectangle<float> area;
    juce::String text;
};

// A white arrow pointing right from x1 to x2 at height y; the tip lies at x2.
void drawRoutingArrow (juce::Graphics& g, float x1, float y, float x2);

// The results page's channel picker: a band-mix diagram on a 734 x 586 canvas, scaled
// uniformly to fit and centred. A release without drag over a node hands its id to
// onChannelPicked. Message thread only.
class RoutingMapComponent : public juce::Component
{
public:
    static constexpr float canvasWidth = 734.0f;
    static constexpr float canvasHeight = 586.0f;

    RoutingMapComponent();

    std::function<void (const juce::String&)> onChannelPicked;

    // Canvas to component coordinates.
    juce::AffineTransform getCanvasTransform() const;

    // Index into getNodes() of the node containing the point (component coordinates; right
    // and bottom edges excluded), or -1.
    int nodeIndexAt (juce::Point<float> position) const;

    const std::vector<RoutingNode>& getNodes() const noexcept { return nodes; }
    const std::vector<RoutingLabel>& getLabels() const noexcept { return labels; }
    int getHoveredNode() const noexcept { return hoveredNode; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    std::vector<RoutingNode> nodes;
    std::vector<RoutingLabel> labels;
    int hoveredNode = -1;

    void paintNode (juce::Graphics& g, const RoutingNode& node, bool hovered) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingMapComponent)
};
