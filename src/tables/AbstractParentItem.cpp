/*
 * Answers whether an item is locked: its own mark counts only while the global access control is
 * locked as well.
 */
#include "tables/AbstractParentItem.h"

#include "app/access/AccessControlManager.h"
#include "lib/Globals.h"
#include "lib/Tools.h"

#include <QMainWindow>

AbstractParentItem::AbstractParentItem(QObject* parent)
    : QObject(parent)
{ }

bool AbstractParentItem::isLocked(bool showMessage) const
{
    const bool locked = accessControlManager.locked && _locked;
    if (locked && showMessage)
        showInfo(tr("This item is locked"), mainWindow);
    return locked;
}
