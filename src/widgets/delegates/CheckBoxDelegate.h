#pragma once
// A Boolean cell edited with a check box that commits at every toggle; the
// cell is painted as text.

#include <QItemDelegate>
#include <QPointer>

class QCheckBox;

class CheckBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit CheckBoxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private slots:
    void slot_setData(bool val);

private:
    // The box created last; the view owns it.
    mutable QPointer<QCheckBox> editor;
};
