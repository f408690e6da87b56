/*
 * Translates between the SI points in the editor's list and the numbers and texts that the table
 * and the plot show. Reading goes through shownValue, which converts from SI; setData converts
 * back and writes into the list. Changes in the number of points are wrapped in the begin and end
 * calls of QAbstractItemModel, so attached views can follow. An edited x that breaks the order is
 * reported as one column removed and one inserted.
 */
#include "functions/PointVectorModel.h"

#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ValueLists.h"

#include <QIODevice>
#include <QTextStream>

PointVectorModel::PointVectorModel(QObject* parent, QList<QPointF>* points)
    : QAbstractTableModel(parent)
    , units{Units::unitlessUnit(), Units::unitlessUnit()}
    , points(points)
{ }

int PointVectorModel::rowCount(const QModelIndex&) const
{
    return 2;
}

int PointVectorModel::columnCount(const QModelIndex&) const
{
    // data and setData compare the column with this count before they touch the list, so a null
    // list simply has no cells.
    return points ? int(points->size()) : 0;
}

Qt::ItemFlags PointVectorModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

double PointVectorModel::shownValue(int row, int column) const
{
    const QPointF& point = points->at(column);
    return row == RowX ? units[RowX]->fromSI(point.x()) : units[RowY]->fromSI(point.y());
}

QVariant PointVectorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.column() >= columnCount())
        return QVariant();
    const int row = index.row();
    if (row != RowX && row != RowY)
        return QVariant();
    // The unrounded number, which the plot uses as a coordinate; only the display text below is
    // cut to the row's decimals.
    if (role == Qt::EditRole)
        return shownValue(row, index.column());
    if (role == Qt::DisplayRole)
        return formatNumber(shownValue(row, index.column()), decimals[row]);
    return QVariant();
}

bool PointVectorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() < 0 || index.column() >= columnCount())
        return false;
    const int column = index.column();
    const double entered = value.toDouble();
    if (index.row() == RowY) {
        (*points)[column].setY(units[RowY]->toSI(entered));
        emit dataChanged(index, index, {});
        return true;
    }
    if (index.row() != RowX)
        return false;

    const double x = units[RowX]->toSI(entered);
    const int count = int(points->size());
    // Strict comparisons: a NaN or a value equal to a neighbour stays in place.
    const bool outOfOrder
        = (column > 0 && points->at(column - 1).x() > x) || (column < count - 1 && x > points->at(column + 1).x());
    if (!outOfOrder) {
        (*points)[column].setX(x);
        emit dataChanged(index, index, {});
        return true;
    }
    // Saved first, because the removal takes the point's y with it. Indexes to this column,
    // including the one passed in, no longer stand for the point afterwards, so a caller has to
    // find its new column itself.
    const double y = points->at(column).y();
    beginRemoveColumns(QModelIndex(), column, column);
    points->removeAt(column);
    endRemoveColumns();
    // Searched after the removal, so the point is not compared with its own old x. With x values
    // 0, 10, 20 and the 0 edited to 15, the list is 10, 20 here and the point goes in at position
    // 1. An equal x ends the search, so the moved point lands before it.
    int position = 0;
    while (position < points->size() && points->at(position).x() < x)
        ++position;
    beginInsertColumns(QModelIndex(), position, position);
    points->insert(position, QPointF(x, y));
    endInsertColumns();
    return true;
}

QVariant PointVectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical && (section == RowY || section == RowX))
        return rowLabels.at(section);
    return section;
}

bool PointVectorModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int)
{
    if (orientation != Qt::Vertical || (section != RowY && section != RowX))
        return false;
    rowLabels[section] = value.toString();
    emit headerDataChanged(Qt::Vertical, section, section);
    return true;
}

bool PointVectorModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    const int size = int(points->size());
    if (count < 1 || column < -1 || column > size)
        return false;
    // A copy by value, since inserting may move the list's storage. For points (1,5), (2,6),
    // column 1 puts a second (2,6) before the existing one and column 2 appends it.
    QPointF point(0, 0);
    int position = 0;
    if (column >= 0 && size > 0) {
        position = column;
        point = column < size ? points->at(column) : points->last();
    }
    beginInsertColumns(parent, position, position + count - 1);
    points->insert(position, count, point);
    endInsertColumns();
    return true;
}

bool PointVectorModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    // The sum is taken in 64 bits: column 1 with count 2147483647 would overflow an int instead of
    // being refused.
    if (column < 0 || count < 1 || column + qint64(count) > points->size())
        return false;
    beginRemoveColumns(parent, column, column + count - 1);
    points->remove(column, count);
    endRemoveColumns();
    return true;
}

void PointVectorModel::setDecimals(int row, int newDecimals)
{
    if (row != RowX && row != RowY)
        return;
    decimals[row] = newDecimals;
    // With no points the column is held at 0 and the indexes are invalid, yet the signal still
    // goes out. Empty roles mean that any role may have changed.
    emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)), {});
}

void PointVectorModel::announceAllChanged()
{
    emit dataChanged(index(0, 0), index(1, qMax(0, columnCount() - 1)), {});
}

QString PointVectorModel::toText(const QList<QPointF>& points)
{
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    // Six digits make the text lossy: 0.1234567 is written as 0.123457, and fromText returns that.
    stream << points;
    stream.flush();
    return text;
}

QList<QPointF> PointVectorModel::fromText(const QString& text)
{
    return pointsFromString(text);
}
