/*
 * Fills four hooks of the functions subsystem: two run a modal SelectionDialog and hand the choice
 * back through an out parameter, two forward to the global FunctionsModel.
 */
#include "tables/ArgumentWidgetChoosers.h"

#include "channels/RunChannel.h"
#include "functions/ArgumentWidgetHooks.h"
#include "tables/FunctionsModel.h"
#include "tables/SelectionDialog.h"

#include <QDialog>
#include <QPointer>

namespace ArgumentWidgetChoosers {

void install()
{
    ArgumentWidgetHooks::Hooks& hooks = ArgumentWidgetHooks::hooks();
    hooks.chooseChannel.set([](QWidget* parent, const QList<RunChannel*>& offered, RunChannel** chosen) {
        // exec() runs a nested event loop in which the parent can be destroyed and take the dialog
        // with it. The QPointer then reads null, the result counts as not accepted, and the delete
        // does nothing.
        QPointer<SelectionDialog> dialog = new SelectionDialog(parent, SelectionDialog::tr("Select Item"));
        dialog->setChannelIds(offered);
        const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
        *chosen = accepted ? dialog->selectedChannelId() : nullptr;
        delete dialog;
        return accepted;
    });
    hooks.chooseNamedItem.set([](QWidget* parent, const ArgumentWidgetHooks::NamedItems& items, QString* chosen) {
        // Guarded like the channel chooser; without an accepted choice the caller gets an empty
        // string.
        QPointer<SelectionDialog> dialog = new SelectionDialog(parent, SelectionDialog::tr("Select Item"));
        dialog->setNamedItems(items);
        const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
        *chosen = accepted ? dialog->selectedName() : QString();
        delete dialog;
        return accepted;
    });
    hooks.editFunction.set([](const QString& key) { FunctionsModel::global().editChannelByName(key); });
    hooks.newFunction.set(
        [](Quantity quantity) -> RunChannel* { return FunctionsModel::global().newChannel(quantity); });
}

} // namespace ArgumentWidgetChoosers
