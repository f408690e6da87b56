#pragma once
// The one place through which operands reach the project fields and the active
// project, until the project list model offers them.

#include <QList>
#include <QPair>
#include <QString>

namespace FunctionsProjectAccess {

// -1 when no project field has the key.
int fieldIdByKey(const QString& key);
// The translated "invalid" for an id outside the fields.
QString fieldKey(int fieldId);
// (key, title) of the project fields of the quantity that are neither internal nor text.
QList<QPair<QString, QString>> fieldsOfQuantity(int quantity);
// The active project's field as a number: 0 with no active project or no number.
double activeProjectValue(int fieldId);

} // namespace FunctionsProjectAccess
