/*
 * Adds column entries to an existing menu and hands back the actions it created. The shorter add()
 * builds the entries; the longer one calls it and then connects the callbacks. An entry that was
 * not added leaves hide null or restore empty, so callers must allow for both.
 */
#include "widgets/menu/ColumnMenuEntries.h"

#include "widgets/menu/MyMenu.h"

#include <QAction>

ColumnMenuEntries::Actions_t ColumnMenuEntries::add(QMenu* menu, bool canHide, const QList<HiddenColumn_t>& hidden)
{
    Actions_t actions;
    if (!menu)
        return actions;
    if (canHide)
        actions.hide = menu->addAction(tr("Hide column"));
    if (hidden.isEmpty())
        return actions;
    // The parent deletes the submenu; addMenu() alone takes no ownership.
    auto* restore = new MyMenu(tr("Restore column"), menu);
    // The MyMenu constructor has already set a font of its own, so this must come after it.
    restore->setFont(menu->font());
    for (const HiddenColumn_t& entry : hidden) {
        QAction* action = restore->addAction(entry.icon, entry.title);
        action->setProperty("column", entry.column);
        actions.restore.insert(action, entry.column);
    }
    menu->addMenu(restore);
    return actions;
}

ColumnMenuEntries::Actions_t ColumnMenuEntries::add(QMenu* menu, bool canHide, const QList<HiddenColumn_t>& hidden,
                                                    const QObject* context, const std::function<void()>& hide,
                                                    const std::function<void(int)>& restore)
{
    const Actions_t actions = add(menu, canHide, hidden);
    // The callbacks are captured by value, because the references may be gone when an action
    // fires.
    if (actions.hide && hide)
        QObject::connect(actions.hide, &QAction::triggered, context, [hide] { hide(); });
    if (restore)
        for (auto it = actions.restore.cbegin(); it != actions.restore.cend(); ++it)
            QObject::connect(it.key(), &QAction::triggered, context,
                             [restore, column = it.value()] { restore(column); });
    return actions;
}
