#include "reports/FieldValueText.h"

#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"

namespace {
bool fieldValueIsNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}
} // namespace

QString FieldValueText::format(const QVariant& value, const ReportFieldDescriptor_t& field, const QString& unitName)
{
    switch (field.dataType) {
    case SQLiteDataType::Flag:
        return value.toBool() ? QStringLiteral("⚑") : QStringLiteral("⚐");
    case SQLiteDataType::Enum: {
        const uint index = value.toUInt();
        if (index < uint(field.labels.size()))
            return field.labels.at(int(index));
        return QStringLiteral("Unknown enumerator");
    }
    case SQLiteDataType::Timestamp:
        return timestampToString(value.toLongLong());
    case SQLiteDataType::Real: {
        // A value never set is no measurement: 0 K would print as -273.15 °C.
        if (fieldValueIsNull(value))
            return QString();
        const Unit* unit = unitName.isEmpty() ? field.unit : Units::getUnit(field.quantity, unitName);
        if (!unit)
            unit = Units::defaultUnit(field.quantity);
        if (!unit)
            return formatNumber(value.toDouble(), field.decimals);
        return unit->formatValue(value.toDouble(), field.decimals);
    }
    default:
        return value.toString();
    }
}
