/*
 * Lays a temporary spin box over a double-clicked header section and hands its text back to the
 * model. The click is mapped to a logical section, editSection fills the box through headerData,
 * and the editingFinished handler writes and disposes of it. The class keeps no edit state: that
 * lives in the lambda's captures and a property on the editor.
 */
#include "widgets/delegates/EditableHeaderView.h"

#include <QAbstractItemModel>
#include <QDoubleSpinBox>
#include <QMouseEvent>

#include <limits>

EditableHeaderView::EditableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
}

void EditableHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const int section = logicalIndexAt(orientation() == Qt::Horizontal ? position.x() : position.y());
    // logicalIndexAt gives -1 where no section lies, for example past the last one.
    if (section >= 0)
        editSection(section);
    QHeaderView::mouseDoubleClickEvent(event);
}

void EditableHeaderView::editSection(int section)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    const Qt::Orientation o = orientation();
    auto* editor = new QDoubleSpinBox(this);
    editor->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    editor->setObjectName(QStringLiteral("headerEditor"));
    editor->setFrame(false);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    // The first section has no lower neighbour and the last no upper one, so that side stays open.
    // With 10, 20, 40, editing the 20 allows 10 to 40, ends included.
    if (section > 0)
        editor->setMinimum(m->headerData(section - 1, o, Qt::EditRole).toDouble());
    const int count = o == Qt::Horizontal ? m->columnCount(rootIndex()) : m->rowCount(rootIndex());
    if (section < count - 1)
        editor->setMaximum(m->headerData(section + 1, o, Qt::EditRole).toDouble());
    // Range and decimals first: the value is then clamped and rounded to them.
    editor->setDecimals(m->headerData(section, o, Qt::UserRole).toInt());
    const int position = sectionPosition(section);
    if (o == Qt::Horizontal)
        editor->setGeometry(position, 0, sectionSize(section), height());
    else
        editor->setGeometry(0, position, width(), sectionSize(section));
    editor->setValue(m->headerData(section, o, Qt::EditRole).toDouble());
    connect(editor, &QDoubleSpinBox::editingFinished, this, [this, editor, section, o]() {
        // Focus loss after Enter finishes a second time: write once.
        if (editor->property("varnixWritten").toBool())
            return;
        editor->setProperty("varnixWritten", true);
        // The model is fetched again because it may have been replaced while the editor was open.
        if (QAbstractItemModel* target = model())
            target->setHeaderData(section, o, editor->text(), Qt::EditRole);
        // The editor is still emitting the signal here, so deletion must wait for the event loop.
        editor->deleteLater();
    });
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    editor->show();
}
