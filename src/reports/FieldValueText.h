#pragma once
// The text of a run or project field value in reports, mails and the result
// screen, by the field's kind: flags as marks, enumerations as labels, time
// stamps as dates, reals in a unit with the field's decimals, the rest as is.

#include "reports/ReportFieldDescriptor_t.h"

#include <QString>
#include <QVariant>

class FieldValueText
{
public:
    // `unitName`, when not empty, picks another unit of the field's quantity (the
    // quantity's default unit when it has none of that name). The text is plain,
    // not HTML.
    static QString format(const QVariant& value, const ReportFieldDescriptor_t& field,
                          const QString& unitName = QString());
};
