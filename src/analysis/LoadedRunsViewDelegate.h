#pragma once
// Paints the loaded-runs table: cells filled with their colour, a frame instead
// of the selection fill, and the eye and video icons scaled to the font.

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class LoadedRunsViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap scaledIcon(const QIcon& icon, int height) const;

    mutable QHash<QPair<qint64, int>, QPixmap> scaledIcons;
};
