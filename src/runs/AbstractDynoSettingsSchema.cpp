/*
 * Holds the process-wide schema pointer, which starts null; replacing it deletes nothing.
 */
#include "runs/AbstractDynoSettingsSchema.h"

AbstractDynoSettingsSchema* AbstractDynoSettingsSchema::s_global = nullptr;

AbstractDynoSettingsSchema* AbstractDynoSettingsSchema::global()
{
    return s_global;
}

void AbstractDynoSettingsSchema::setGlobal(AbstractDynoSettingsSchema* schema)
{
    s_global = schema;
}
