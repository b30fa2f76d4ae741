// The plug-in's editor opened by the host in a real window (run under a virtual X server, see
// CMakeLists.txt), while another thread plays audio through the plug-in as a host's audio
// thread would.

#include "HostFixture.h"

#include "support/MessageLoop.h"
#include "support/ParameterWatch.h"
#include "support/Signals.h"
#include "support/TestScopes.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Plays noise through the plug-in on its own thread until stopped, counting what comes out
// that is not a finite number.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };

private:
    void run()
    {
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 256);
        juce::MidiBuffer midi;
        uint32_t seed = 1;
        while (running)
        {
            buffer.clear();
            juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 256);
            signals::noise (main, 0.3f, seed++);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (main.getSample (ch, i)))
                        ++nonFinite;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The plug-in's own window: below the host editor's window, follow the largest child down
// (the window system adds 1 x 1 helper windows beside the real ones).
Window pluginWindow (::Display* display, Window window)
{
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return window;

        Window largest = 0;
        long largestArea = 1;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0
                && (long) attributes.width * attributes.height > largestArea)
            {
                largest = children[i];
                largestArea = (long) attributes.width * attributes.height;
            }
        }
        if (children != nullptr)
            XFree (children);
        if (largest == 0)
            return window;
        window = largest;
    }
}

// A left click as the X server delivers it, at a point of the plug-in's window.
void clickPluginWindow (juce::Component& hostEditor, juce::Point<int> at)
{
    auto* peer = hostEditor.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto target = pluginWindow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = at.x;
        event.xbutton.y = at.y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        XSendEvent (display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    // Press and release leave together, so the plug-in reads them one after the other. A real
    // event between them (a crossing event as a window moves under the pointer, stamped by the
    // server's clock) would make this press look older than 300 ms, and JUCE takes a release
    // after such a long press for the end of a drag, not a click.
    XFlush (display);
    XCloseDisplay (display);
    runMessageLoop (120);
}

// The plug-in window's pixels as the X server shows them (empty when it cannot be read).
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool operator== (const Picture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

Picture pluginPicture (juce::Component& hostEditor)
{
    Picture picture;
    auto* peer = hostEditor.getPeer();
    auto* display = XOpenDisplay (nullptr);
    if (peer == nullptr || display == nullptr)
        return picture;
    const auto target = pluginWindow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, target, &attributes) != 0)
        if (auto* image = XGetImage (display, target, 0, 0, (unsigned int) attributes.width,
                                     (unsigned int) attributes.height, AllPlanes, ZPixmap))
        {
            picture.width = attributes.width;
            picture.height = attributes.height;
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    picture.pixels.push_back ((uint32_t) XGetPixel (image, x, y));
            XDestroyImage (image);
        }
    XCloseDisplay (display);
    return picture;
}

// The picture once the window has stopped changing: two looks a second apart agree (the
// channel page's opening flash fades on the editor's 750 ms timer).
Picture settledPluginPicture (juce::Component& hostEditor)
{
    auto picture = pluginPicture (hostEditor);
    runMessageLoopUntil ([&] {
        runMessageLoop (1000);
        auto again = pluginPicture (hostEditor);
        std::swap (picture, again);
        return picture == again;
    }, 30000);
    return picture;
}

// Where two pictures differ, for a failure's message.
::testing::AssertionResult samePicture (const char* shownText, const char* expectedText, const Picture& shown,
                                        const Picture& expected)
{
    if (shown == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << shownText << " is " << shown.width << " x " << shown.height << ", "
                                                 << expectedText << " " << expected.width << " x " << expected.height;
    if (shown.width != expected.width || shown.height != expected.height)
        return failure;
    juce::Rectangle<int> area;
    int differing = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (const auto i = (size_t) (y * shown.width + x); shown.pixels[i] != expected.pixels[i])
            {
                area = differing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                        : area.getUnion (juce::Rectangle<int> (x, y, 1, 1));
            }
    return failure << "; " << differing << " pixels differ, within " << area.toString();
}

// JUCE's host under X can hand the plug-in a stale window size right after the plug-in has
// resized itself (a configure event for the size before), which the plug-in takes as the
// user's zoom, constrained to the new page's aspect ratio. A page is therefore recognised by
// its aspect ratio at any zoom the editor allows; exact sizes are checked where the host
// itself sets them.
bool showsPage (juce::Point<int> size, juce::Point<int> design)
{
    const auto zoom = (double) size.x / (double) design.x;
    return std::abs ((double) size.y - zoom * (double) design.y) <= 1.5 && zoom >= 0.42 && zoom <= 2.0;
}

// The plug-in as these tests host it: 48 kHz, blocks of 256, prepared; null if it did not load.
std::unique_ptr<juce::AudioPluginInstance> preparedPlugin()
{
    auto plugin = host::instantiate (48000.0, 256);
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 256);
    return plugin;
}

// A project saved before any calculation: no song, no report.
void restoreWithoutSong (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMETERS"), component);
    host::setComponentState (plugin, component);
}

struct OpenEditor
{
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    enum class Show { now, later };

    // Creates the host's editor and, unless told otherwise, puts it on screen.
    explicit OpenEditor (juce::AudioPluginInstance& p, Show when = Show::now) : plugin (p), editor (p.createEditorIfNeeded())
    {
        if (when == Show::now)
            show();
    }

    void show()
    {
        if (editor == nullptr)
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoop (400);   // attach, first paint, the plug-in's queued resize
    }

    // JUCE's host embeds the plug-in's window through a component that answers each resize of
    // that window with a queued call holding a raw pointer to itself. Every queued message runs
    // while the host's window still exists, and nothing is dispatched between the last of them
    // and the deletion, so no such call can outlive the window.
    ~OpenEditor()
    {
        if (editor == nullptr)
            return;
        EXPECT_TRUE (dispatchPendingMessages()) << "messages kept coming before the editor closed";
        plugin.editorBeingDeleted (editor.get());
        editor.reset();
        runMessageLoop (50);
    }

    juce::Point<int> size() const { return { editor->getWidth(), editor->getHeight() }; }
};

// Waits for the page at its design size, then (as a stale size from the host may have given it
// another zoom) for any size that shows the page; true when it shows.
bool waitForPage (const OpenEditor& open, juce::Point<int> design)
{
    runMessageLoopUntil ([&] { return open.size() == design; }, 3000);
    return runMessageLoopUntil ([&] { return showsPage (open.size(), design); });
}
} // namespace

TEST (HostEditor, OpensResizesSwitchesPagesAndClosesWhileAudioRuns)
{
    ConfigFolderScope config;
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);

    // The page an opening shows follows the restored state, at its design size (zoom 1).
    const struct { const char* role; int width, height; } openings[] = {
        { "", 760, 470 },             // no report: the song page
        { "Vocal", 1130, 260 },
        { "Vocal Room", 760, 612 },
        { "Master", 680, 590 },
        { "Snare", 890, 260 },
    };

    for (int round = 0; round < 3; ++round)
    {
        for (const auto& opening : openings)
        {
            SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ", role " + opening.role);
            config.root.getChildFile ("Quillon").getChildFile ("ui_scale.txt").deleteFile();
            if (juce::String (opening.role).isEmpty())
                restoreWithoutSong (*plugin);
            else
                host::selectRole (*plugin, opening.role);

            OpenEditor open (*plugin);
            ASSERT_NE (open.editor, nullptr);
            const juce::Point<int> designSize (opening.width, opening.height);
            EXPECT_TRUE (waitForPage (open, designSize)) << open.size().toString();

            // The host makes the window larger: the plug-in takes the zoom and remembers it.
            const auto zoomFile = config.root.getChildFile ("Quillon").getChildFile ("ui_scale.txt");
            const juce::Point<int> zoomedSize (opening.width * 3 / 2, opening.height * 3 / 2);
            open.editor->setSize (zoomedSize.x, zoomedSize.y);
            runMessageLoopUntil ([&] { return open.size() == zoomedSize && zoomFile.loadFileAsString() == "1.500"; });
            EXPECT_EQ (open.size(), zoomedSize);
            EXPECT_EQ (zoomFile.loadFileAsString(), "1.500");
            open.editor->setSize (opening.width, opening.height);
            runMessageLoop (100);
        }

        // Switching pages inside the window: from the results page, the map's Master node opens
        // the master page and the host window follows; Back returns.
        host::selectRole (*plugin, "Vocal Room");
        {
            auto tree = host::savedParameterTree (*plugin);
            ASSERT_NE (tree, nullptr);
            tree->setAttribute ("activeTrackType", "");
            juce::MemoryBlock component;
            juce::AudioProcessor::copyXmlToBinary (*tree, component);
            host::setComponentState (*plugin, component);
        }
        OpenEditor open (*plugin);
        ASSERT_NE (open.editor, nullptr);
        // Clicks land at design coordinates, so the window is set to the design size first.
        runMessageLoopUntil ([&] { return open.size() == juce::Point<int> (760, 612); }, 3000);
        open.editor->setSize (760, 612);
        runMessageLoopUntil ([&] { return open.size() == juce::Point<int> (760, 612); });
        ASSERT_EQ (open.size(), juce::Point<int> (760, 612));
        clickPluginWindow (*open.editor, { 13 + 646, 13 + 315 });   // the Master node's centre
        EXPECT_TRUE (waitForPage (open, { 680, 590 })) << open.size().toString();
        EXPECT_EQ (host::savedParameterTree (*plugin)->getStringAttribute ("activeTrackType"), "Master");
        open.editor->setSize (680, 590);
        runMessageLoopUntil ([&] { return open.size() == juce::Point<int> (680, 590); });
        clickPluginWindow (*open.editor, { 53, 37 });               // "< Back"
        EXPECT_TRUE (waitForPage (open, { 760, 612 })) << open.size().toString();
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

// A host may take its time between creating the plug-in's view and attaching it to a window;
// meanwhile the plug-in's messages are served by a thread of its own. Reopening on a channel
// page, the plug-in leaves the host's window alone until it is attached, then resizes it from
// the host's loop.
TEST (HostEditor, ReopeningOnAChannelPageResizesTheWindowOnlyOnceAttached)
{
    ConfigFolderScope config;
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    host::selectRole (*plugin, "Vocal");

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        OpenEditor open (*plugin, OpenEditor::Show::later);
        ASSERT_NE (open.editor, nullptr);
        EXPECT_EQ (open.size(), juce::Point<int> (760, 612));   // the results size, until attached
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_EQ (open.size(), juce::Point<int> (760, 612)) << "resized from another thread before it was attached";

        open.show();
        EXPECT_TRUE (waitForPage (open, { 1130, 260 })) << open.size().toString();
    }
}

// A NaN that the host sends a parameter, on the message thread or on another, leaves the
// channel page as it was: the knob shows the value it kept. A valid value does move the knob.
TEST (HostEditor, AKnobShowsTheValueItKeptAfterTheHostSendsNaN)
{
    ConfigFolderScope config;
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    host::selectRole (*plugin, "Vocal");
    juce::AudioBuffer<float> block (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), 2),
                                    256);
    juce::MidiBuffer midi;
    juce::AudioProcessorParameter* threshold = nullptr;
    for (auto* p : host::ownParameters (*plugin))
        if (p->getName (128) == "Vocal Threshold")
            threshold = p;
    ASSERT_NE (threshold, nullptr);
    // Silence in every block: a signal would move the compressor's meter between two looks.
    const auto play = [&] {
        block.clear();
        plugin->processBlock (block, midi);
    };
    const auto send = [&] (float value) {
        threshold->setValueNotifyingHost (value);
        play();
    };

    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    runMessageLoopUntil ([&] { return open.size() == juce::Point<int> (1130, 260); }, 3000);
    const auto shown = [&] { return settledPluginPicture (*open.editor); };
    const auto atDefault = shown();
    ASSERT_FALSE (atDefault.pixels.empty());
    send (0.5f);
    EXPECT_FALSE (shown() == atDefault);
    send (threshold->getDefaultValue());
    const auto kept = shown();

    send (std::numeric_limits<float>::quiet_NaN());
    std::thread ([threshold] { threshold->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); }).join();
    play();
    EXPECT_PRED_FORMAT2 (samePicture, shown(), kept);
}

// With the editor on screen the plug-in's message thread is the host's. Ten NaNs that the host
// sends in one turn of its message loop are refused and make the host read every value again
// once, on a later turn: the host's own ten notifications, then one per parameter.
TEST (HostEditor, TenNaNsInOneTurnMakeTheHostReadTheValuesOnce)
{
    ConfigFolderScope config;
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    host::selectRole (*plugin, "Vocal");
    juce::AudioProcessorParameter* threshold = nullptr;
    for (auto* p : host::ownParameters (*plugin))
        if (p->getName (128) == "Vocal Threshold")
            threshold = p;
    ASSERT_NE (threshold, nullptr);
    threshold->setValueNotifyingHost (0.25f);

    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    ASSERT_TRUE (waitForPage (open, { 1130, 260 })) << open.size().toString();
    ASSERT_TRUE (dispatchPendingMessages());

    const auto& parameters = plugin->getParameters();
    ParameterWatch watch (parameters);

    constexpr int sends = 10;
    for (int i = 0; i < sends; ++i)
        threshold->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (watch.changes, sends) << "the plug-in had the host read its values from inside its calls";

    EXPECT_TRUE (runMessageLoopUntil ([&] { return watch.changes >= sends + parameters.size(); }))
        << watch.changes << " notifications";
    runMessageLoop (500);   // room for a second reading, which must not come
    EXPECT_EQ (watch.changes, sends + parameters.size()) << "readings: " << (watch.changes - sends) / parameters.size();
    EXPECT_EQ (threshold->getValue(), 0.25f);
}
