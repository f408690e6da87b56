/*
 * Draws the cell as if it were not selected, then tints it when it is.
 */
#include "widgets/sqlview/BlendSelectionDelegate.h"

#include <QPainter>

void BlendSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    const bool selected = copy.state.testFlag(QStyle::State_Selected);
    // With the flag left on, the style would paint its own solid highlight over the model's
    // background.
    copy.state.setFlag(QStyle::State_Selected, false);
    if (selected) {
        const QColor text = option.palette.color(QPalette::Current, QPalette::HighlightedText);
        copy.palette.setColor(QPalette::All, QPalette::Text, text);
    }
    QStyledItemDelegate::paint(painter, copy, index);
    if (selected) {
        QColor highlight = option.palette.color(QPalette::Current, QPalette::Highlight);
        // 40 of 255 is about 16 percent opacity, which lets the cell show through.
        highlight.setAlpha(40);
        painter->fillRect(option.rect, highlight);
    }
}
