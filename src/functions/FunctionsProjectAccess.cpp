/*
 * Answers questions about project fields from the run field catalogue and reads the active project
 * through a hook. Ids run from 0 to the field count less one, and the id that fieldIdByKey finds
 * is what the other calls take.
 */
#include "functions/FunctionsProjectAccess.h"

#include "dyno/DynoProjectHook.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/RunFieldTexts.h"

#include <QCoreApplication>
#include <QVariant>

namespace FunctionsProjectAccess {

int fieldIdByKey(const QString& key)
{
    return RunFieldCatalogue::projectFieldIdByKey(key);
}

QString fieldKey(int fieldId)
{
    if (!RunFieldCatalogue::projectField(fieldId))
        return QCoreApplication::translate("ProjectListModel", "invalid");
    return RunFieldCatalogue::projectFieldKey(fieldId);
}

QList<QPair<QString, QString>> fieldsOfQuantity(int quantity)
{
    QList<QPair<QString, QString>> fields;
    for (int id = 0; id < RunFieldCatalogue::projectFieldCount(); ++id) {
        const FieldCatalogueEntry_t* field = RunFieldCatalogue::projectField(id);
        if (!field || field->quantity != quantity || (field->flags & TableFieldFlag_Internal)
            || field->dataType == SQLiteDataType::Varchar)
            continue;
        fields.append({QString::fromLatin1(field->key), RunFieldTexts::title(RunFieldTexts::ProjectTable, id)});
    }
    return fields;
}

double activeProjectValue(int fieldId)
{
    // An unknown key gives -1 from fieldIdByKey; it ends here as 0 without asking the project.
    if (fieldId < 0)
        return 0.0;
    const std::optional<QVariant> value = DynoProjectHook::activeProjectData(fieldId);
    if (!value)
        return 0.0;
    // ok tells whether the value converts, so text such as "abc" counts as 0.
    bool ok = false;
    const double number = value->toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace FunctionsProjectAccess
