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
