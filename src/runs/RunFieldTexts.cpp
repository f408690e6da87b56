/*
 * Supplies the titles and display texts of run and project fields. title() and valueText() prefer
 * the function installed in DynoProjectHook and otherwise use the plain forms, which like
 * isInternal() work from the catalogue entry that entry() finds by table and id. For an unknown id
 * the plain forms give an empty text.
 */
#include "runs/RunFieldTexts.h"

#include "lib/Tools.h"
#include "runs/RunFieldCatalogue.h"

namespace {

const FieldCatalogueEntry_t* entry(RunFieldTexts::Table table, int fieldId)
{
    return table == RunFieldTexts::RunTable ? RunFieldCatalogue::runField(fieldId)
                                            : RunFieldCatalogue::projectField(fieldId);
}

} // namespace

QString RunFieldTexts::title(Table table, int fieldId)
{
    // The hook is looked up on each call, so one installed later takes effect at the next call.
    const auto& installed = DynoProjectHook::hooks().fieldTitle;
    return installed.isSet() ? installed(table, fieldId) : defaultTitle(table, fieldId);
}

QString RunFieldTexts::valueText(Table table, int fieldId, const QVariant& value)
{
    const auto& installed = DynoProjectHook::hooks().fieldValueText;
    return installed.isSet() ? installed(table, fieldId, value) : defaultValueText(table, fieldId, value);
}

bool RunFieldTexts::isInternal(Table table, int fieldId)
{
    const FieldCatalogueEntry_t* field = entry(table, fieldId);
    return field && (field->flags & TableFieldFlag_Internal);
}

QString RunFieldTexts::defaultTitle(Table table, int fieldId)
{
    const FieldCatalogueEntry_t* field = entry(table, fieldId);
    return field ? QString::fromLatin1(field->key) : QString();
}

QString RunFieldTexts::defaultValueText(Table table, int fieldId, const QVariant& value)
{
    const FieldCatalogueEntry_t* field = entry(table, fieldId);
    // Without this test a field with no value would show as 0 or as a date at the epoch.
    if (!field || !value.isValid() || value.isNull())
        return QString();
    switch (field->dataType) {
    case SQLiteDataType::Flag:
        return value.toInt() ? QStringLiteral("\u2691") : QStringLiteral("\u2690");
    case SQLiteDataType::Timestamp:
        return timestampToString(value.toLongLong());
    case SQLiteDataType::Real:
        // Six significant digits, the default of QString::number: 1234.5678 shows as 1234.57.
        return QString::number(value.toDouble());
    case SQLiteDataType::Int:
    case SQLiteDataType::Enum:
        return QString::number(value.toLongLong());
    case SQLiteDataType::Varchar:
        break;
    }
    return value.toString();
}
