#pragma once
// The "Hide column" entry and the "Restore column" submenu that the context
// menus of tables share: one text and one submenu form for every table whose
// user hides columns. Each restore entry carries its column in the property "column".

#include <QCoreApplication>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;

class ColumnMenuEntries
{
    Q_DECLARE_TR_FUNCTIONS(ColumnMenuEntries)

public:
    // A hidden column as its restore entry shows it.
    struct HiddenColumn_t
    {
        int column = -1;
        QString title;
        QIcon icon;
    };

    struct Actions_t
    {
        QAction* hide = nullptr;
        QMap<QAction*, int> restore; // entry -> column
    };

    // Appends "Hide column" when canHide, then, when any column is hidden, the
    // "Restore column" submenu (in the menu's font) with one entry per hidden
    // column in the order given. Nothing acts yet: the caller compares what the menu returned.
    static Actions_t add(QMenu* menu, bool canHide, const QList<HiddenColumn_t>& hidden);
    // The same, the entries acting when triggered: hide(), or restore(column), while context lives.
    static Actions_t add(QMenu* menu, bool canHide, const QList<HiddenColumn_t>& hidden, const QObject* context,
                         const std::function<void()>& hide, const std::function<void(int)>& restore);
};
