/*
 * Builds the plug-in's audio component and edit controller straight from the factory of an
 * already-loaded bundle, connects them through their connection points, and installs a Handler
 * that records what the plug-in asks of its host. The constructor works in order: find the loaded
 * library, get its factory, create and initialize the component, then create the controller from
 * the component's controller class id. The forwarding calls set a thread-local flag through
 * CallScope, so Handler can tell a restart requested from inside one of them. The destructor
 * undoes the setup in reverse and releases the handler after both plug-in objects.
 */
#include "DirectController.h"

#include "HostFixture.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wsign-conversion")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace host
{
namespace
{
using namespace Steinberg;

// Set on a thread while it is inside one of the edit controller's calls.
thread_local bool insideACall = false;

// Marks the current thread as inside an edit controller call for as long as the object lives;
// restartComponent reads the mark.
struct CallScope
{
    CallScope() { insideACall = true; }
    ~CallScope() { insideACall = false; }
};

template <typename Interface>
Interface* queried (FUnknown* object)
{
    void* found = nullptr;
    // A successful queryInterface hands back a counted reference, which the caller must release.
    if (object == nullptr || object->queryInterface (Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (found);
}

// Calls fn with the component's and the edit controller's connection points, when both have one.
template <typename Fn>
void withConnectionPoints (FUnknown* component, FUnknown* controller, Fn&& fn)
{
    auto* componentPoint = queried<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queried<Vst::IConnectionPoint> (controller);
    if (componentPoint != nullptr && controllerPoint != nullptr)
        fn (*componentPoint, *controllerPoint);
    // Each point that was found is released, even when the other one was missing and fn never ran.
    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();
}
} // namespace

class DirectController::Handler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** object) override
    {
        // Answers both FUnknown and IComponentHandler with itself, adding the reference the caller
        // will later release.
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler::iid))
        {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    // The count starts at 1 for the DirectController's own reference; the object deletes itself
    // when the last reference goes.
    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // All three edit callbacks add to one counter; the parameter id and value are not kept.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return edit(); }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return edit(); }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return edit(); }

    // Locked because the plug-in may call from its own thread; the flag is thread-local, so only a
    // restart made on the thread running a forwarding call counts as from inside.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++recorded.restarts;
        if (insideACall)
            ++recorded.restartsFromInsideACall;
        recorded.restartThreads.push_back (std::this_thread::get_id());
        recorded.restartFlags.push_back (flags);
        return kResultOk;
    }

    // Returns a copy taken under the lock, so the caller gets a consistent snapshot.
    Requests requests() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return recorded;
    }

private:
    tresult edit()
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++recorded.edits;
        return kResultOk;
    }

    std::atomic<uint32> references { 1 };
    mutable std::mutex lock;
    Requests recorded;
};

DirectController::DirectController()
{
    const auto library = bundle().getChildFile ("Contents/x86_64-linux")
                             .getChildFile (bundle().getFileNameWithoutExtension() + ".so");
    // RTLD_NOLOAD returns a handle only when the library is already loaded, adding a reference
    // that dlclose in the destructor drops.
    module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
    {
        ADD_FAILURE() << library.getFullPathName() << " is not loaded";
        return;
    }

    using GetFactory = IPluginFactory* (PLUGIN_API*) ();
    auto* getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
    {
        ADD_FAILURE() << "the bundle gives no factory";
        return;
    }

    // Stops at the first audio effect class whose instance could be created as an IComponent.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }

    TUID controllerClass {};
    // The component is initialized before it is asked for its controller class; the factory is
    // released whether or not a controller was made.
    if (component != nullptr && component->initialize (nullptr) == kResultOk
        && component->getControllerClassId (controllerClass) == kResultOk)
        factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
    factory->release();

    if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
    {
        ADD_FAILURE() << "the bundle's component and edit controller could not be made";
        return;
    }

    // Connected in both directions, component to controller and controller to component.
    withConnectionPoints (component, controller, [] (auto& componentPoint, auto& controllerPoint) {
        componentPoint.connect (&controllerPoint);
        controllerPoint.connect (&componentPoint);
    });

    handler = new Handler();
    controller->setComponentHandler (handler);
    // A controller with no parameters is taken as a sign that the connection to its component did
    // not happen.
    if (controller->getParameterCount() == 0)
        ADD_FAILURE() << "the edit controller has no parameters: it was not connected to its component";
}

DirectController::~DirectController()
{
    if (controller != nullptr)
    {
        // The handler is detached before the points are disconnected and both objects are
        // terminated.
        controller->setComponentHandler (nullptr);
        withConnectionPoints (component, controller, [] (auto& componentPoint, auto& controllerPoint) {
            controllerPoint.disconnect (&componentPoint);
            componentPoint.disconnect (&controllerPoint);
        });
        controller->terminate();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    // Released last: a request still on its way from the plug-in's thread finds it alive.
    if (handler != nullptr)
        handler->release();
    if (module != nullptr)
        dlclose (module);
}

Vst::ParamID DirectController::idOf (const juce::String& title) const
{
    // Linear search by UTF-16 title converted to juce::String; the first match wins.
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk
            && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))
                   == title)
            return info.id;
    }
    ADD_FAILURE() << "no parameter titled " << title;
    return 0;
}

tresult DirectController::setParamNormalized (Vst::ParamID id, double value)
{
    const CallScope call;
    return controller->setParamNormalized (id, value);
}

double DirectController::getParamNormalized (Vst::ParamID id)
{
    const CallScope call;
    return controller->getParamNormalized (id);
}

tresult DirectController::getParamValueByString (Vst::ParamID id, const juce::String& text, double& value)
{
    std::u16string utf16;
    // Copies the text into a std::u16string, whose data() stays null-terminated for the plug-in.
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
        utf16.push_back ((char16_t) *p);
    const CallScope call;
    return controller->getParamValueByString (id, reinterpret_cast<Vst::TChar*> (utf16.data()), value);
}

juce::MemoryBlock DirectController::componentState()
{
    // The stream starts with one reference, which is dropped after its bytes are copied into the
    // MemoryBlock.
    auto* stream = new MemoryStream();
    {
        const CallScope call;
        if (component->getState (stream) != kResultOk)
            ADD_FAILURE() << "the component gave no state";
    }
    juce::MemoryBlock state (stream->getData(), (size_t) stream->getSize());
    stream->release();
    return state;
}

DirectController::Requests DirectController::requests() const
{
    // Yields empty counts when the constructor stopped before a handler was made.
    return handler != nullptr ? handler->requests() : Requests {};
}
} // namespace host
