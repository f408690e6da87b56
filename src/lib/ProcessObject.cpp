#include "lib/ProcessObject.h"

#include <utility>
#include <vector>

namespace {

struct CreatedObject_t
{
    void (*destroy)(void*);
    void* object;
};

std::vector<CreatedObject_t>& createdObjects()
{
    static std::vector<CreatedObject_t> objects;
    return objects;
}

} // namespace

void ProcessObjects::created(void (*destroy)(void*), void* object)
{
    createdObjects().push_back({destroy, object});
}

void ProcessObjects::destroyAll()
{
    // Taken first, so an object created by a destructor cannot upset the walk.
    std::vector<CreatedObject_t> objects = std::exchange(createdObjects(), {});
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        it->destroy(it->object);
}
