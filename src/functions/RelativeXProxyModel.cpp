/*
 * Translates the x row between the absolute positions the source model stores and the step from
 * the previous point. Reading subtracts the left neighbour; writing turns the entered step into a
 * shift, which is applied to the edited column and those after it. Both directions ask the source
 * afresh, so no steps are cached here. Other cells and roles pass through the identity proxy.
 */
#include "functions/RelativeXProxyModel.h"

#include "functions/PointVectorModel.h"
#include "lib/Tools.h"

#include <cmath>

RelativeXProxyModel::RelativeXProxyModel(QObject* parent)
    : QIdentityProxyModel(parent)
{ }

PointVectorModel* RelativeXProxyModel::pointModel() const
{
    return qobject_cast<PointVectorModel*>(sourceModel());
}

bool RelativeXProxyModel::isRelativeX(const QModelIndex& index) const
{
    // The test for a source of the right type belongs here: data() and setData() dereference
    // pointModel() without checking it again.
    return relativeMode && index.isValid() && index.row() == PointVectorModel::RowX && pointModel();
}

QVariant RelativeXProxyModel::data(const QModelIndex& index, int role) const
{
    if (!isRelativeX(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QIdentityProxyModel::data(index, role);
    const PointVectorModel* source = pointModel();
    const int column = index.column();
    // The first point has no predecessor and shows its own x: positions 10, 30, 60 read as steps
    // 10, 20, 30.
    double step = source->data(source->index(PointVectorModel::RowX, column), Qt::EditRole).toDouble();
    if (column > 0)
        step -= source->data(source->index(PointVectorModel::RowX, column - 1), Qt::EditRole).toDouble();
    if (role == Qt::EditRole)
        return step;
    return QStringLiteral("+") + formatNumber(step, source->decimalsOf(PointVectorModel::RowX));
}

bool RelativeXProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isRelativeX(index) || role != Qt::EditRole)
        return QIdentityProxyModel::setData(index, value, role);
    PointVectorModel* source = pointModel();
    double step = value.toDouble();
    // A negative step would put the point before its predecessor, so it counts as 0.
    if (step < 0)
        step = 0;
    // With x at 10, 30, 60, entering 25 in column 1 gives 25 - 20 = 5 and leaves 10, 35, 65.
    const double shift = step - data(index, Qt::EditRole).toDouble();
    const int first = index.column();
    const int last = source->columnCount() - 1;
    const auto move = [source, shift](int column) {
        const QModelIndex cell = source->index(PointVectorModel::RowX, column);
        source->setData(cell, source->data(cell, Qt::EditRole).toDouble() + shift, Qt::EditRole);
    };
    // Moving the far end first keeps the list in order after every single write,
    // so the source never reorders a point during the shift.
    if (shift > 0) {
        for (int column = last; column >= first; --column)
            move(column);
    } else {
        // Moving left, the edited point goes first, into the gap before it, and the later ones
        // follow.
        for (int column = first; column <= last; ++column)
            move(column);
    }
    return true;
}
