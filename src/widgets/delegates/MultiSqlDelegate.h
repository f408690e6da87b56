#pragma once
// Edits one value per row whose kind is that of field r of an SQL table model
// (row r stands for field r): check box, spin box, label combo box, double spin
// box or line edit. The column configurator uses it for default values.

#include <QStyledItemDelegate>

class AbstractSqlViewModel;

class MultiSqlDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MultiSqlDelegate(QObject* parent = nullptr);

    // The model whose fields choose the editors; not owned. Set before the first edit.
    void setTableDescriptor(AbstractSqlViewModel* model);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    // The storage kind of the row's field; 0 without a descriptor or field.
    int dataTypeOf(const QModelIndex& index) const;

    AbstractSqlViewModel* tableDescriptor = nullptr;
};
