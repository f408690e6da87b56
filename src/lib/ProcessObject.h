#pragma once
// Storage for one process-wide object whose life the start-up code sets, not
// static initialisation. The storage is there from program load (nothing runs
// to set it up), so a global reference to the object can be bound at compile
// time and callers keep writing `channels.getChannel(...)`. create() builds the
// object; each subsystem's Module creates its objects in its createObjects(),
// called in subsystem order before the first window (and before a test suite
// runs). ProcessObjects::destroyAll() destroys them, the last created first,
// before main returns; nothing is left for static exit.
//
// Declaring one (header):   extern Channels& channels;
// Defining it (.cpp):       constinit ProcessObject<Channels> channelsObject;
//                           Channels& channels = channelsObject.object();
// Using a global before its Module created it is a programming error.

#include <memory>
#include <utility>

namespace ProcessObjects {

// Called by create(); destroyAll() calls destroy with object.
void created(void (*destroy)(void* object), void* object);
// Destroys every created object, the last created first. Harmless when none exist.
void destroyAll();

} // namespace ProcessObjects

template<typename T> class ProcessObject
{
public:
    constexpr ProcessObject() noexcept { }
    // Static exit leaves the object alone: destroyAll() ends it earlier.
    ~ProcessObject() { }
    ProcessObject(const ProcessObject&) = delete;
    ProcessObject& operator=(const ProcessObject&) = delete;

    constexpr T& object() noexcept { return storage.object; }
    bool exists() const { return alive; }

    // Builds the object from args unless it exists; returns it.
    template<typename... Args> T& create(Args&&... args)
    {
        if (!alive) {
            std::construct_at(&storage.object, std::forward<Args>(args)...);
            alive = true;
            ProcessObjects::created(&destroyObject, this);
        }
        return storage.object;
    }

private:
    static void destroyObject(void* self)
    {
        auto* holder = static_cast<ProcessObject*>(self);
        if (!holder->alive)
            return;
        holder->alive = false;
        std::destroy_at(&holder->storage.object);
    }

    union Storage {
        constexpr Storage() noexcept
            : none()
        { }
        ~Storage() { }
        char none;
        T object;
    } storage;
    bool alive = false;
};
