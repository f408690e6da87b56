/*
 * Builds a form for one row of a CustomSqlTableModel and keeps the two in step. slot_setRow
 * discards the old editors and builds new ones, with buildEditor choosing the widget by data type.
 * Edits of flag, number, enum and text fields reach a dispatcher slot and end in writeField; the
 * model's dataChanged comes back through slot_dataChanged to reloadField, which shows the value
 * without starting another write. A refused write takes the same reload path. The field id ties it
 * all together: it is the key of fieldEditors, a property on the editors and the model column.
 * setModel has to come before slot_setRow, or the form shows only a hint.
 */
#include "projects/TableEditor.h"

#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "projects/CustomSqlTableModel.h"
#include "widgets/numbers/DelayedCheckBox.h"
#include "widgets/numbers/DelayedComboBox.h"
#include "widgets/numbers/DelayedLineEdit.h"
#include "widgets/numbers/DelayedSpinBox.h"
#include "widgets/numbers/DelayedTextEdit.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/TwinUnitSpinBox.h"

#include <QAction>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace {

constexpr int TableEditorShortTextLength = 100;
// A real value is written once the user paused, not on every spin step.
constexpr int TableEditorRealDelayMs = 300;
// Dynamic property with the field id. Editors carry it for writeValue; the timer of a real field
// carries its own copy, because the delayed write has no editor as sender.
const char* const TableEditorFieldIdProperty = "fieldId";
// Set on the timer of a real field: the latest value the box reported, waiting to be written.
const char* const TableEditorPendingProperty = "pendingValue";

// buildEditor and reloadField both choose the text widget class by this test, and reloadField
// casts on the strength of it, so they must go on sharing it. A declared length of 100 still gives
// a DelayedLineEdit, 101 gives a DelayedTextEdit.
bool tableEditorIsLongText(const TableModelFieldDescriptor* d)
{
    return d->length > TableEditorShortTextLength;
}

} // namespace

TableEditor::TableEditor(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget(this);
    form = new QFormLayout(content);
    form->setLabelAlignment(Qt::AlignRight);
    setWidget(content);
}

// The old model is disconnected first, or its changes would go on reloading editors that now read
// from the new one. The form itself is not rebuilt here: slot_setRow has to follow to show the new
// model's fields. A null model is accepted and makes the write and reload paths do nothing.
void TableEditor::setModel(CustomSqlTableModel* newModel)
{
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    if (!model)
        return;
    connect(model, &CustomSqlTableModel::signal_descriptorChanged, this, &TableEditor::slot_descriptorChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &TableEditor::slot_dataChanged);
}

// Actions are attached while slot_setRow builds the editors, so one added later shows up only
// after the next rebuild. Several actions per field are kept.
void TableEditor::addFieldAction(int fieldId, QAction* action)
{
    fieldActions.insert(fieldId, action);
}

// Disables the content and not the scroll area, so the scroll bar still works while editing is
// off.
void TableEditor::setEditingEnabled(bool enabled)
{
    content->setEnabled(enabled);
}

// Decides which fields get a row in the form, and guards reloadField against columns without a
// descriptor. A null model gives false.
bool TableEditor::hasEditor(int fieldId) const
{
    const TableModelFieldDescriptor* d = model ? model->descriptor(fieldId) : nullptr;
    return d && (d->flags & TableFieldFlag_UserField) && !d->hiddenInEditor;
}

// Expects a field id that hasEditor accepts, since the descriptor is used unchecked. The widget is
// returned without a parent; the layout it is added to later takes it over. Initial values go in
// silently or before the signal is connected, so that opening a row does not write to the model.
QWidget* TableEditor::buildEditor(int fieldId, const QVariant& value)
{
    const TableModelFieldDescriptor* d = model->descriptor(fieldId);
    switch (d->dataType) {
    case SQLiteDataType::Flag: {
        auto* box = new DelayedCheckBox;
        box->setCheckedSilently(value.toBool());
        connect(box, &DelayedCheckBox::signal_delayedStateChanged, this, &TableEditor::slot_valueChangedDispatcherInt);
        return box;
    }
    case SQLiteDataType::Int: {
        auto* box = new DelayedSpinBox;
        // QSpinBox starts with a range of 0 to 99 and would clamp stored values outside it.
        box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
        box->setValueSilently(value.toInt());
        connect(box, &DelayedSpinBox::signal_delayedValueChanged, this, &TableEditor::slot_valueChangedDispatcherInt);
        return box;
    }
    case SQLiteDataType::Enum: {
        auto* box = new DelayedComboBox;
        if (d->enumLabels)
            box->addItems(*d->enumLabels);
        // The stored integer is the index into the labels: 2 shows the third one. Labels have to
        // be added first, since an empty box has no index to select.
        box->setCurrentIndexSilently(value.toInt());
        connect(box, &DelayedComboBox::signal_delayedCurrentIndexChanged, this,
                &TableEditor::slot_valueChangedDispatcherInt);
        return box;
    }
    case SQLiteDataType::Timestamp: {
        auto* edit = new QLineEdit;
        edit->setText(timestampToString(value.toLongLong()));
        return edit;
    }
    case SQLiteDataType::Real: {
        // Without a second unit the first one is passed for both.
        auto* box = new TwinUnitSpinBox(d->unit, d->unit2 ? d->unit2 : d->unit);
        box->setRangeSI(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
        box->setDecimals(d->decimals, d->decimals2);
        box->slot_setValueSI(value.toDouble());
        box->installWheelGuard();
        // The timer is a direct child of the box: slot_valueChangedDispatcherReal and reloadField
        // find it that way, and it goes away with the box when the form is rebuilt.
        auto* timer = new QTimer(box);
        timer->setSingleShot(true);
        timer->setInterval(TableEditorRealDelayMs);
        timer->setProperty(TableEditorFieldIdProperty, fieldId);
        connect(box, &TwinUnitSpinBox::signal_valueChangedSI, this, &TableEditor::slot_valueChangedDispatcherReal);
        auto writePending = [this, timer] {
            // Stopping comes first because flush calls this with the timer still running;
            // otherwise the same value would be written again on timeout.
            timer->stop();
            writeField(timer->property(TableEditorFieldIdProperty).toInt(),
                       timer->property(TableEditorPendingProperty));
        };
        connect(timer, &QTimer::timeout, this, writePending);
        // Finishing the edit (Return, focus out) writes at once.
        auto flush = [timer, writePending] {
            // Leaving a box that has no pending change must not write, as the rounded display
            // could replace the stored value.
            if (timer->isActive())
                writePending();
        };
        connect(box->firstBox(), &QAbstractSpinBox::editingFinished, this, flush);
        if (box->secondBox())
            connect(box->secondBox(), &QAbstractSpinBox::editingFinished, this, flush);
        return box;
    }
    case SQLiteDataType::Varchar:
        if (!tableEditorIsLongText(d)) {
            auto* edit = new DelayedLineEdit(nullptr, 300);
            edit->setTextSilently(value.toString());
            connect(edit, &DelayedLineEdit::signal_delayedTextChanged, this,
                    &TableEditor::slot_valueChangedDispatcherText);
            return edit;
        } else {
            auto* edit = new DelayedTextEdit;
            edit->setTextSilently(value.toString());
            connect(edit, &DelayedTextEdit::signal_delayedTextChanged, this,
                    &TableEditor::slot_valueChangedDispatcherText);
            return edit;
        }
    }
    qDebug() << "void TableEditor::slot_setRow(int)"
             << "not supported widgetType";
    // An empty widget keeps the field's row in the form for a data type without an editor.
    return new QWidget;
}

// Rebuilds the whole form, even for an unchanged row number. A negative row or a missing model
// leaves just the hint, and fieldEditors stays empty.
void TableEditor::slot_setRow(int newRow)
{
    while (form->rowCount() > 0)
        form->removeRow(0);
    // removeRow has deleted the widgets, so the old pointers must go before anything looks them
    // up.
    fieldEditors.clear();
    row = newRow;
    if (row < 0 || !model) {
        form->addRow(new QLabel(tr("Select project to edit"), content));
        return;
    }

    const QList<TableFieldGroup_t*>& groups = model->getGroups();
    // One list per group, filled in field order. The rows are placed after the loop, when all
    // groups are known.
    QList<QList<QPair<QLabel*, QWidget*>>> grouped(groups.size());
    for (int fieldId = 0; fieldId < model->fieldCount(); ++fieldId) {
        if (!hasEditor(fieldId))
            continue;
        const TableModelFieldDescriptor* d = model->descriptor(fieldId);
        QWidget* editor = buildEditor(fieldId, model->dataRawByRowAndId(row, fieldId));
        editor->setProperty(TableEditorFieldIdProperty, fieldId);
        editor->installEventFilter(this);
        // StrongFocus leaves out focus by wheel, so scrolling over an editor does not move the
        // focus into it.
        editor->setFocusPolicy(Qt::StrongFocus);
        // QMultiMap lists the most recently inserted value of a key first.
        editor->addActions(fieldActions.values(fieldId));
        if (!fieldActions.values(fieldId).isEmpty())
            editor->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* label = new QLabel(QLatin1Char(' ') + d->title + QLatin1Char(' '));
        label->setToolTip(d->description);
        editor->setToolTip(d->description);
        // A field without a valid group goes straight into the form and therefore ends up above
        // the group boxes.
        if (d->group < 0 || d->group >= grouped.size())
            form->addRow(label, editor);
        else
            grouped[d->group].append({label, editor});
        fieldEditors.insert(fieldId, editor);
    }

    if (groups.size() >= 2) {
        auto* grid = new QGridLayout;
        for (int i = 0; i < grouped.size(); ++i) {
            if (grouped.at(i).isEmpty())
                continue;
            auto* box = new QGroupBox(groups.at(i) ? groups.at(i)->title : QString(), content);
            auto* boxForm = new QFormLayout(box);
            boxForm->setLabelAlignment(Qt::AlignRight);
            for (const auto& pair : std::as_const(grouped.at(i)))
                boxForm->addRow(pair.first, pair.second);
            // The cell follows from the group's number in a two-column grid: group 3 lands in row
            // 1, column 1. A skipped empty group leaves its cell free and the others keep their
            // places.
            grid->addWidget(box, i / 2, i % 2, Qt::AlignTop);
        }
        form->addRow(grid);
    } else {
        // A single group is shown as plain rows rather than lost.
        for (const auto& list : std::as_const(grouped))
            for (const auto& pair : list)
                form->addRow(pair.first, pair.second);
    }
}

// Finds the field through sender(), so it works only when called from a slot that an editor's
// signal has triggered. A sender without the field id property fails the conversion and nothing is
// written.
void TableEditor::writeValue(const QVariant& value)
{
    QObject* source = sender();
    if (!model || !source || row < 0)
        return;
    bool ok = false;
    const int fieldId = source->property(TableEditorFieldIdProperty).toInt(&ok);
    if (ok)
        writeField(fieldId, value);
}

void TableEditor::writeField(int fieldId, const QVariant& value)
{
    // A refused value (the model says why) gives way to the stored one.
    if (model && row >= 0 && !model->setDataRawByRowAndId(row, fieldId, value))
        reloadField(fieldId);
}

// Serves flags, integers and enums alike; the sender's class tells a check state from a plain
// number. Unchecked gives 0, and both other check states give 1.
void TableEditor::slot_valueChangedDispatcherInt(int value)
{
    // A ticked flag is stored as 1, not as the check state 2.
    if (qobject_cast<DelayedCheckBox*>(sender()))
        value = value != Qt::Unchecked ? 1 : 0;
    writeValue(QVariant(value));
}

// Stores the value and restarts the timer, so a run of spin steps ends in one write. Changes at 0,
// 200 and 400 ms are written once, at 700 ms, with the last value.
void TableEditor::slot_valueChangedDispatcherReal(double value)
{
    auto* box = qobject_cast<TwinUnitSpinBox*>(sender());
    if (!box)
        return;
    if (auto* timer = box->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        timer->setProperty(TableEditorPendingProperty, QVariant(value));
        timer->start();
    }
}

void TableEditor::slot_valueChangedDispatcherText(QString string)
{
    writeValue(QVariant(string));
}

// Shows the model's value again in an existing editor. The static casts rely on the editor having
// been built for the descriptor's present data type and length, which is why a descriptor change
// rebuilds the form. Fields without an editor are ignored.
void TableEditor::reloadField(int fieldId)
{
    QWidget* editor = fieldEditors.value(fieldId);
    if (!editor || !hasEditor(fieldId) || row < 0)
        return;
    const TableModelFieldDescriptor* d = model->descriptor(fieldId);
    const QVariant v = model->dataRawByRowAndId(row, fieldId);
    // Silent setters: showing a value must never store it again (rounded).
    switch (d->dataType) {
    case SQLiteDataType::Flag:
        static_cast<DelayedCheckBox*>(editor)->setCheckedSilently(v.toBool());
        return;
    case SQLiteDataType::Int: {
        auto* box = static_cast<DelayedSpinBox*>(editor);
        // An equal value is left alone, so that the echo of the user's own edit does not disturb
        // the box.
        if (box->value() != v.toInt())
            box->setValueSilently(v.toInt());
        return;
    }
    case SQLiteDataType::Enum:
        static_cast<DelayedComboBox*>(editor)->setCurrentIndexSilently(v.toInt());
        return;
    case SQLiteDataType::Timestamp:
        static_cast<QLineEdit*>(editor)->setText(timestampToString(v.toLongLong()));
        return;
    case SQLiteDataType::Real: {
        auto* box = static_cast<TwinUnitSpinBox*>(editor);
        const double value = v.toDouble();
        const double shown = box->valueSI();
        // NaN compares unequal to everything, itself included; the explicit tests spell out that
        // it is always set again.
        if (shown != value || std::isnan(shown) || std::isnan(value)) {
            if (auto* timer = box->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
                timer->stop();
            // This setter does emit, and the signal would start the timer and write the value
            // back. A pending edit was dropped just above for the same reason: it would overwrite
            // the newer model value.
            const QSignalBlocker blocker(box);
            box->slot_setValueSI(value);
        }
        return;
    }
    case SQLiteDataType::Varchar:
        if (!tableEditorIsLongText(d)) {
            auto* edit = static_cast<DelayedLineEdit*>(editor);
            // Setting the same text again would move the cursor while the user is typing.
            if (edit->text() != v.toString())
                edit->setTextSilently(v.toString());
        } else {
            auto* edit = static_cast<DelayedTextEdit*>(editor);
            if (edit->toPlainText() != v.toString())
                edit->setTextSilently(v.toString());
        }
        return;
    }
    qDebug() << "void TableEditor::reloadField(int)"
             << "not supported widgetType";
}

// Changes that do not touch the shown row are skipped. Columns are taken as field ids, and
// reloadField passes over those without an editor.
void TableEditor::slot_dataChanged(QModelIndex topLeft, QModelIndex bottomRight, QList<int> roles)
{
    Q_UNUSED(roles)
    if (row < topLeft.row() || row > bottomRight.row())
        return;
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
        reloadField(column);
}

// Any descriptor change can alter widget class, unit, group or title, so the whole form is built
// anew instead of one field.
void TableEditor::slot_descriptorChanged(int fieldId)
{
    Q_UNUSED(fieldId)
    slot_setRow(row);
}

// Turns the wheel over an editor into scrolling of the form, so values are not changed by
// accident. Returning true keeps the event from the editor.
bool TableEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = verticalScrollBar();
        // One notch of an ordinary wheel is 120 units, so turning it forward moves the form up by
        // 120; the bar clamps at its ends.
        bar->setValue(bar->value() - wheel->angleDelta().y());
        return true;
    }
    // The base class watches the content widget for size changes through this same function, so
    // other events must be passed on.
    return QScrollArea::eventFilter(watched, event);
}

// Marks the labels of listed fields whose value is zero, and resets the others to the window
// colour. The marks are not updated by edits and vanish with a rebuild, so it has to be called
// again after either. A null value converts to 0 and counts as zero.
void TableEditor::highlightEssentialFields(const QList<int>& fieldIds)
{
    if (row < 0 || !model)
        return;
    for (auto it = fieldEditors.cbegin(); it != fieldEditors.cend(); ++it) {
        QWidget* editor = it.value();
        // The editor sits in the main form or in the form of a group box, so the label is looked
        // up through the layout of its actual parent.
        auto* layout = editor->parentWidget() ? qobject_cast<QFormLayout*>(editor->parentWidget()->layout()) : nullptr;
        QWidget* label = layout ? layout->labelForField(editor) : nullptr;
        if (!label)
            continue;
        const double value = model->dataRawByRowAndId(row, it.key()).toDouble();
        const bool essentialZero = fieldIds.contains(it.key()) && value == 0.0;
        setBackgroundColor(label, essentialZero ? AppColors::amberBackground : AppColors::windowColor);
    }
}
