#pragma once
// What the operand row reaches above the functions subsystem: the modal chooser
// of a channel or a project field, and the editors of the function and
// input-channel lists (which channels they hold comes from the channel registry's
// user channel tables). The tables subsystem installs the choosers
// (ArgumentChoosers::install), the lists install their entries when they exist;
// an empty hook leaves its menu entry out or disabled. runMenu is for tests:
// it picks the entry instead of running the menu.

#include "lib/Hook.h"
#include "lib/Quantity.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class RunChannel;

class ArgumentWidgetHooks
{
public:
    using NamedItems = QList<QPair<QString, QString>>;

    struct Hooks
    {
        // Runs the modal chooser; false when cancelled. *chosen is null when the
        // user accepted without a selected row.
        Hook<bool(QWidget* parent, const QList<RunChannel*>& channels, RunChannel** chosen)> chooseChannel;
        // The same over (key, title) pairs; *chosen empty without a selected row.
        Hook<bool(QWidget* parent, const NamedItems& items, QString* chosen)> chooseNamedItem;
        // Opens the editor of the function whose channel key is key.
        Hook<void(const QString& key)> editFunction;
        // A new function of the quantity after its editor was accepted; null when cancelled.
        Hook<RunChannel*(Quantity quantity)> newFunction;
        // The same for the input channel list.
        Hook<void(const QString& key)> editInputChannel;
        Hook<RunChannel*(Quantity quantity)> newInputChannel;
        // Runs the context menu at a global position and gives the chosen action.
        Hook<QAction*(QMenu* menu, const QPoint& globalPos)> runMenu;
    };
    static Hooks& hooks();
};
