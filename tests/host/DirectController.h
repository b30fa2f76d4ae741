#pragma once

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wsign-conversion")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace host
{
// The plug-in's component and edit controller made straight from the bundle's factory and
// connected to each other as a host connects them, for what JUCE's host does not show: the
// answers of the edit controller and the requests the plug-in makes of its host. No editor is
// open, so the plug-in serves its messages on a thread of its own. The bundle must already be
// loaded (a JUCE-hosted instance alive), as a host loads a module once for all its instances.
class DirectController
{
public:
    DirectController();
    ~DirectController();

    DirectController (const DirectController&) = delete;
    DirectController& operator= (const DirectController&) = delete;

    bool isValid() const noexcept { return controller != nullptr; }

    // The parameter's id by its title; 0 (and a test failure) when there is none.
    Steinberg::Vst::ParamID idOf (const juce::String& title) const;

    // The edit controller's calls, made as the host makes them: a request the plug-in makes of
    // the host from inside one of them is counted as such.
    Steinberg::tresult setParamNormalized (Steinberg::Vst::ParamID id, double value);
    double getParamNormalized (Steinberg::Vst::ParamID id);
    Steinberg::tresult getParamValueByString (Steinberg::Vst::ParamID id, const juce::String& text, double& value);

    // The component's saved state, as the host would store it.
    juce::MemoryBlock componentState();

    // What the plug-in asked of the host, from any thread.
    struct Requests
    {
        int restarts = 0;
        int restartsFromInsideACall = 0;
        int edits = 0;                           // beginEdit, performEdit, endEdit
        std::vector<std::thread::id> restartThreads;
        std::vector<Steinberg::int32> restartFlags;
    };
    Requests requests() const;

private:
    class Handler;

    void* module = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Handler* handler = nullptr;
};
} // namespace host
