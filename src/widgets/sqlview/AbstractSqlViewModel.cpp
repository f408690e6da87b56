/*
 * Supplies neutral answers for the optional hooks: the event slots do nothing, and the field
 * queries give 0 or an empty list whatever the id. A derived model overrides just those it
 * supports.
 */
#include "widgets/sqlview/AbstractSqlViewModel.h"

AbstractSqlViewModel::AbstractSqlViewModel(QObject* parent, const QSqlDatabase& database)
    : QSqlTableModel(parent, database)
{ }

void AbstractSqlViewModel::slot_tooltipEvent(int row, QPoint position)
{
    Q_UNUSED(row)
    Q_UNUSED(position)
}

void AbstractSqlViewModel::slot_mouseLeaveEvent() { }

int AbstractSqlViewModel::fieldDataType(int fieldId) const
{
    Q_UNUSED(fieldId)
    return 0;
}

QStringList AbstractSqlViewModel::fieldEnumLabels(int fieldId) const
{
    Q_UNUSED(fieldId)
    return {};
}

int AbstractSqlViewModel::fieldDecimals(int fieldId) const
{
    Q_UNUSED(fieldId)
    return 0;
}
