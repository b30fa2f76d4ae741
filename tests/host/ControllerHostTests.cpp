// The edit controller's answers to a host, called directly (JUCE's host does not show them).

#include "DirectController.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
using Requests = host::DirectController::Requests;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The plug-in answers on a thread of its own: waits until its requests satisfy the condition;
// true when they did.
bool waitForRequests (const host::DirectController& direct, const std::function<bool (const Requests&)>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds (10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! done (direct.requests()))
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Waits until no request has come for a while, so none is on its way when the test ends.
void waitForQuiet (const host::DirectController& direct)
{
    for (int seen = -1; seen != direct.requests().restarts;)
    {
        seen = direct.requests().restarts;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
}
} // namespace

// A non-finite value is refused: the host reads back the value the parameter had and the
// plug-in saves the same state. The host is then asked to read the values again, after its call
// has returned and on the plug-in's message thread, also when it called from another thread.
TEST (HostController, NonFiniteValuesAreRefusedAndTheHostIsAskedToReadAgainAfterItsCall)
{
    auto loaded = host::instantiate();   // the module, loaded as a host loads it
    ASSERT_NE (loaded, nullptr);
    host::DirectController direct;
    ASSERT_TRUE (direct.isValid());

    for (const char* title : { "Vocal Threshold", "Master Output Gain", "Bass Phase" })
    {
        SCOPED_TRACE (title);
        const auto id = direct.idOf (title);
        ASSERT_EQ (direct.setParamNormalized (id, 0.75), Steinberg::kResultTrue);
        const auto kept = direct.getParamNormalized (id);
        const auto state = direct.componentState();
        for (const double value : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (value);
            EXPECT_EQ (direct.setParamNormalized (id, value), Steinberg::kResultFalse);
            EXPECT_EQ (direct.getParamNormalized (id), kept);
        }
        EXPECT_EQ (direct.componentState(), state) << "the saved state changed";
    }
    EXPECT_TRUE (waitForRequests (direct, [] (const Requests& r) { return r.restarts > 0; }))
        << "the host was never asked to read the values again";

    // A host that calls from a thread other than its message thread.
    const auto before = direct.requests().restarts;
    std::thread::id caller;
    std::thread ([&] {
        caller = std::this_thread::get_id();
        const auto id = direct.idOf ("Vocal Threshold");
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (direct.setParamNormalized (id, notANumber), Steinberg::kResultFalse);
    }).join();
    EXPECT_TRUE (waitForRequests (direct, [&] (const Requests& r) { return r.restarts > before; }));
    waitForQuiet (direct);

    const auto requests = direct.requests();
    EXPECT_EQ (requests.restartsFromInsideACall, 0);
    EXPECT_EQ (requests.edits, 0) << "a refused value was sent back to the host as an edit";
    for (size_t i = 0; i < requests.restartThreads.size(); ++i)
    {
        EXPECT_NE (requests.restartThreads[i], caller);
        EXPECT_EQ (requests.restartFlags[i], Steinberg::Vst::kParamValuesChanged);
    }
}

// The host's text-to-value call: text that reads as NaN gives the parameter's value, any other
// text its number brought into the range (a switch reads anything but a true word or a non-zero
// number as off); the call changes nothing and asks nothing of the host.
TEST (HostController, TextThatIsNotANumberGivesTheParametersValue)
{
    auto loaded = host::instantiate();
    ASSERT_NE (loaded, nullptr);
    host::DirectController direct;
    ASSERT_TRUE (direct.isValid());

    const struct
    {
        const char* title;
        double value;   // set first
        const char* text;
        double reads;
    } cases[] = {
        { "Vocal Threshold", 0.25, "nan", 0.25 },     { "Vocal Threshold", 0.25, "-nan", 0.25 },
        { "Vocal Threshold", 0.25, "NaN", 0.25 },     { "Vocal Threshold", 0.25, "nan dB", 0.25 },
        { "Vocal Threshold", 0.25, "inf", 1.0 },      { "Vocal Threshold", 0.25, "1e999", 1.0 },
        { "Vocal Threshold", 0.25, "-inf", 0.0 },     { "Vocal Threshold", 0.25, "-12 dB", 0.8 },
        { "Vocal Threshold", 0.25, "abc", 1.0 },      { "Master Output Gain", 0.25, "nan", 0.25 },
        { "Master Output Gain", 0.25, "-nan", 0.25 }, { "Master Output Gain", 0.25, "NaN", 0.25 },
        { "Master Output Gain", 0.25, "12", 0.5 },    { "Master Output Gain", 0.25, "-inf", 0.0 },
        { "Bass Phase", 1.0, "nan", 0.0 },            { "Bass Phase", 1.0, "on", 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " <- \"" + c.text + "\"");
        const auto id = direct.idOf (c.title);
        ASSERT_EQ (direct.setParamNormalized (id, c.value), Steinberg::kResultTrue);
        const auto state = direct.componentState();

        double read = -1.0;
        ASSERT_EQ (direct.getParamValueByString (id, c.text, read), Steinberg::kResultTrue);
        EXPECT_NEAR (read, c.reads, 1.0e-6);
        EXPECT_EQ (direct.getParamNormalized (id), c.value);
        EXPECT_EQ (direct.componentState(), state);
    }
    waitForQuiet (direct);
    EXPECT_EQ (direct.requests().restarts, 0);
    EXPECT_EQ (direct.requests().edits, 0);
}
