#pragma once
// What a desktop copies from the object that holds it when it is built: the
// widget-type tables, index = widget type. The desktop manager implements it, so
// the desktop base needs to know no later class.

#include <QStringList>

class AbstractMdiTypeTables
{
public:
    virtual ~AbstractMdiTypeTables() = default;
    // Display names, used in menus (translated).
    virtual QStringList mdiTypeNames() const = 0;
    // XML element names of the desktop file.
    virtual QStringList mdiTypeKeys() const = 0;
};
