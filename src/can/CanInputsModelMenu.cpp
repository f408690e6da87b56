// The CAN input table's context menu and its three own steps.
#include "can/CanInputsModel.h"

#include "can/ChangeIDCommand.h"
#include "can/ChangeJ1939SourceAddressCommand.h"
#include "can/SwapCANChannelCommand.h"
#include "channels/DeviceProfile.h"
#include "lib/validators/UnsignedText.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/tableview/MyTableView.h"

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QUndoStack>

namespace caninputsmenuimpl {

// Qt's toUInt(…, 16) also takes "0x", blanks and "+": only plain digits count here.
bool plainHex(const QString& text, int maxDigits, quint32& value)
{
    bool ok = false;
    // The length is checked first. Text longer than maxDigits skips the parser, leaves ok false
    // and yields false.
    const quint64 result = text.size() <= maxDigits ? UnsignedText::toNumber(text, 16, &ok) : 0;
    // A failed parse leaves the caller's value as it was.
    if (ok)
        value = quint32(result);
    return ok;
}

} // namespace caninputsmenuimpl

CanInputsModel::TextInputHook& CanInputsModel::textInput()
{
    // One hook serves the whole program. It is built on the first call, and the returned reference
    // lets a caller set it or test it.
    static TextInputHook hook;
    return hook;
}

namespace caninputsmenuimpl {

// A set hook answers in place of the dialog. Cancelling the dialog gives a null string, which
// callers can't tell from an empty entry because the dialog's ok flag is not requested.
QString askText(const QString& title, const QString& label)
{
    const CanInputsModel::TextInputHook& hook = CanInputsModel::textInput();
    if (hook.isSet())
        return hook(title, label);
    return QInputDialog::getText(nullptr, title, label, QLineEdit::Normal, QString());
}

} // namespace caninputsmenuimpl

bool CanInputsModel::swapChannels(const QList<int>& rows)
{
    // push() hands the command to the undo stack, which owns it from then on and runs its redo()
    // at once.
    currentUndoStack->push(new SwapCANChannelCommand(this, rows));
    return true;
}

bool CanInputsModel::changeJ1939SourceAddress(const QList<int>& rows)
{
    const QString text
        = caninputsmenuimpl::askText(tr("New source address"), tr("Enter new source address byte in hex format"));
    // A cancelled prompt has size 0 and ends here too. One digit is refused as well, so the
    // address 5 must be typed as 05.
    if (text.size() != 2) {
        qDebug() << "You should only enter one byte (two characters)";
        return false;
    }
    quint32 value = 0;
    if (!caninputsmenuimpl::plainHex(text, 2, value)) {
        qDebug() << "Error parsing source address number";
        return false;
    }
    // Two hex digits reach at most FF, or 255, so the cast to quint8 loses nothing.
    currentUndoStack->push(new ChangeJ1939SourceAddressCommand(this, rows, quint8(value)));
    return true;
}

bool CanInputsModel::changeCanIds(const QList<int>& rows)
{
    const QString text = caninputsmenuimpl::askText(tr("New ID"), tr("Enter new ID in hex format"));
    quint32 value = 0;
    if (!caninputsmenuimpl::plainHex(text, 8, value))
        return false;
    // Eight digits fill all 32 bits. An ID from 80000000 upwards becomes negative as qint32 but
    // keeps its bit pattern.
    currentUndoStack->push(new ChangeIDCommand(this, rows, qint32(value)));
    return true;
}

void CanInputsModel::fillCanContextMenu(QMenu* menu, const QList<int>& rows, QItemSelectionModel* selectionModel)
{
    // first() must not be called on an empty list, so -1 is passed when there are no rows.
    fillContextMenu(menu, rows, rows.isEmpty() ? -1 : rows.first(), selectionModel);
    menu->addSeparator();
    // No CAN monitor in this edition: the entry stays, disabled.
    menu->addAction(QIcon::fromTheme(QStringLiteral("utilities-system-monitor")), tr("Show CAN monitor"))
        ->setEnabled(false);
    menu->addSeparator();
    // These steps act on the given rows. The lambdas copy the list because they run later, when an
    // action is triggered, and this function's reference may be gone by then.
    if (!rows.isEmpty()) {
        if (!deviceProfile.reducedModel)
            connect(menu->addAction(tr("Swap channel")), &QAction::triggered, this,
                    [this, rows] { swapChannels(rows); });
        connect(menu->addAction(tr("J1939 change source address")), &QAction::triggered, this,
                [this, rows] { changeJ1939SourceAddress(rows); });
        connect(menu->addAction(tr("Change CAN IDs")), &QAction::triggered, this, [this, rows] { changeCanIds(rows); });
        menu->addSeparator();
    }
    connect(menu->addAction(tr("Import Ecumaster .canx")), &QAction::triggered, this, [this] { action_importCanx(); });
    connect(menu->addAction(tr("Import .DBC file")), &QAction::triggered, this, [this] { action_importDBC(); });
    connect(menu->addAction(tr("Simulate Ecumaster .trace")), &QAction::triggered, this,
            [this] { action_simulateTrace(); });
}

void CanInputsModel::slot_contextMenuEvent(QList<int> rowsSorted, int column, QPoint position)
{
    Q_UNUSED(column)
    auto* view = qobject_cast<MyTableView*>(sender());
    // sender() is null when the slot is called directly, and the channel then falls back to 0. It
    // is stored before the menu opens, so it is in place when an action runs.
    newInputChannel = view ? view->property("canChannel").toInt() : 0;
    QTableView* table = view ? view->tableView : nullptr;
    MyMenu menu(table);
    fillCanContextMenu(&menu, rowsSorted, table ? table->selectionModel() : nullptr);
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(position);
}
