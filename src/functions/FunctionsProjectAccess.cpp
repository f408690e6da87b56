#include "functions/FunctionsProjectAccess.h"

#include "dyno/DynoProjectHook.h"
#include "runs/RunFieldCatalogue.h"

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

double activeProjectValue(int fieldId)
{
    if (fieldId < 0)
        return 0.0;
    const std::optional<QVariant> value = DynoProjectHook::activeProjectData(fieldId);
    if (!value)
        return 0.0;
    bool ok = false;
    const double number = value->toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace FunctionsProjectAccess
