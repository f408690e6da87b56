/*
 * Fills each cell with its own background, then draws either a centred icon scaled to the font's
 * point size or the text through the style, with a frame around selected text cells. One padding
 * value, half the point size, is shared by painting, size hint and editor, so the text keeps its
 * place while it is edited. Scaled icons stay cached in the delegate between paints.
 */
#include "analysis/LoadedRunsViewDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyle>

namespace {

// A font sized in pixels reports a point size of -1, which gives a padding of 0; 9 points give 4.
int loadedRunsHalfPadding(const QFont& font)
{
    return font.pointSize() / 2;
}

} // namespace

void LoadedRunsViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The flag is remembered before it is removed: the style would otherwise draw its own
    // highlight, and the frame below still needs it.
    const bool selected = item.state & QStyle::State_Selected;
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);

    const QVariant background = index.data(Qt::BackgroundRole);
    const QBrush brush
        = background.canConvert<QBrush>() ? background.value<QBrush>() : QBrush(background.value<QColor>());
    // The view has painted the row's selection below the cell already; a cell
    // without a colour of its own shows the plain base instead.
    if (brush.style() == Qt::NoBrush || brush.color().alpha() < 255)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
    // A translucent colour blends with the base painted above, not with the selection.
    painter->fillRect(option.rect, brush);

    const int padding = loadedRunsHalfPadding(item.font);
    const QRect area = option.rect.adjusted(padding, 2, -padding, -2);

    if (item.icon.isNull()) {
        item.rect = area;
        // The cell is filled already; the style must not paint the background again.
        item.backgroundBrush = QBrush(Qt::NoBrush);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
        if (selected) {
            painter->save();
            const QPalette::ColorGroup group = option.state & QStyle::State_Enabled
                ? (option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive)
                : QPalette::Disabled;
            QPen pen(option.palette.color(group, QPalette::Text), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A pen 2 wide reaches 1 to each side of its line, so the inset of 1 keeps the frame
            // inside the cell.
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        }
        return;
    }

    const int height = item.font.pointSize();
    if (height <= 0)
        return;
    const QPixmap pixmap = scaledIcon(item.icon, height);
    if (pixmap.isNull())
        return;
    const QPoint topLeft(area.x() + (area.width() - pixmap.width()) / 2,
                         area.y() + (area.height() - pixmap.height()) / 2);
    painter->drawPixmap(topLeft, pixmap);
}

QPixmap LoadedRunsViewDelegate::scaledIcon(const QIcon& icon, int height) const
{
    // Scaled down from a large rendering once per icon and height, not in every cell paint.
    const QPair<qint64, int> key(icon.cacheKey(), height);
    const auto found = scaledIcons.constFind(key);
    if (found != scaledIcons.cend())
        return found.value();
    const QPixmap source = icon.pixmap(QSize(1024, 1024));
    const QPixmap pixmap = source.isNull() ? QPixmap() : source.scaledToHeight(height, Qt::SmoothTransformation);
    // The whole cache is dropped at 32 entries, which bounds its memory; icons still in use are
    // scaled again at their next paint.
    if (scaledIcons.size() >= 32)
        scaledIcons.clear();
    scaledIcons.insert(key, pixmap);
    return pixmap;
}

QSize LoadedRunsViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Adds what paint() takes away: with 10 points, 5 on each side and 2 above and below, so 60 x
    // 20 becomes 70 x 24.
    return QSize(size.width() + 2 * loadedRunsHalfPadding(option.font), size.height() + 4);
}

QWidget* LoadedRunsViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (!editor)
        return nullptr;
    editor->setFont(option.font);
    editor->setStyleSheet(
        QStringLiteral("padding-left: %1px; padding-right: %1px;").arg(loadedRunsHalfPadding(option.font)));
    return editor;
}
