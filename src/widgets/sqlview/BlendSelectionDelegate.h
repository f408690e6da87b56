#pragma once
// Paints a selected cell with its own colours and lays the selection over it as
// a translucent layer, so colours a model supplies stay visible.

#include <QStyledItemDelegate>

class BlendSelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
