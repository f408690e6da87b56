/*
 * Holds two process-wide objects whose references bind during static initialisation, while
 * createObjects() builds the objects themselves, access control first; nothing may use them before
 * that.
 */
#include "app/AppModule.h"

#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "lib/ProcessObject.h"

namespace {
constinit ProcessObject<AccessControlManager> accessControlManagerObject;
constinit ProcessObject<PathSaver> pathSaverObject;
} // namespace

AccessControlManager& accessControlManager = accessControlManagerObject.object();
PathSaver& pathSaver = pathSaverObject.object();

void AppModule::createObjects()
{
    accessControlManagerObject.create();
    pathSaverObject.create();
}
