#pragma once
// Titles and display texts of the run and project fields. The run and project
// list models own the field descriptors (titles, units, enumeration labels) and
// install them through DynoProjectHook (fieldTitle, fieldValueText); until then
// a field shows its key and a plain rendering of its value by kind.

#include "dyno/DynoProjectHook.h"

#include <QString>
#include <QVariant>

class RunFieldTexts
{
public:
    using Table = DynoProjectHook::FieldTable;
    static constexpr Table RunTable = DynoProjectHook::RunTable;
    static constexpr Table ProjectTable = DynoProjectHook::ProjectTable;

    static QString title(Table table, int fieldId);
    static QString valueText(Table table, int fieldId, const QVariant& value);
    // Whether the field is marked internal (shown only in developer mode).
    static bool isInternal(Table table, int fieldId);

    // The plain forms.
    static QString defaultTitle(Table table, int fieldId);
    static QString defaultValueText(Table table, int fieldId, const QVariant& value);
};
