/*
 * Edits a unit cell with a combo box that is matched by name on the way in and read as a unit
 * pointer on the way out. The view creates the editor first and then loads the cell into it. The
 * quantity is handed over at creation, so a later setQuantity does not change an open editor.
 */
#include "widgets/numbers/UnitDelegate.h"

#include "lib/Unit.h"
#include "widgets/numbers/UnitComboBox.h"

UnitDelegate::UnitDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

QWidget* UnitDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new UnitComboBox(parent);
    editor->setFrame(false);
    // The entries must exist before setEditorData selects one by name.
    editor->slot_setQuantity(quantity);
    editorOpen = true;
    return editor;
}

void UnitDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    editorOpen = false;
}

void UnitDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant data = index.data(Qt::EditRole);
    QString name = data.toString();
    // Some models answer with the unit itself rather than its name.
    if (data.metaType() == QMetaType::fromType<const Unit*>()) {
        const Unit* unit = data.value<const Unit*>();
        // A null unit becomes an empty name, for which the combo box falls back to its default
        // unit.
        name = unit ? unit->name : QString();
    }
    static_cast<UnitComboBox*>(editor)->setUnitByName(name);
}

void UnitDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const Unit* unit = static_cast<UnitComboBox*>(editor)->getUnit();
    model->setData(index, QVariant::fromValue(unit), Qt::EditRole);
}
