#include "dyno/DynoProjectHook.h"

#include <utility>

namespace {

DynoProjectHook::ActiveProjectData& dataProvider()
{
    static DynoProjectHook::ActiveProjectData f;
    return f;
}

DynoProjectHook::FieldOperation& hideOperation()
{
    static DynoProjectHook::FieldOperation f;
    return f;
}

DynoProjectHook::FieldOperation& showOperation()
{
    static DynoProjectHook::FieldOperation f;
    return f;
}

} // namespace

DynoProjectHook::ActiveProjectData DynoProjectHook::setActiveProjectData(ActiveProjectData provider)
{
    return std::exchange(dataProvider(), std::move(provider));
}

DynoProjectHook::FieldOperation DynoProjectHook::setHideField(FieldOperation operation)
{
    return std::exchange(hideOperation(), std::move(operation));
}

DynoProjectHook::FieldOperation DynoProjectHook::setShowFieldInEditor(FieldOperation operation)
{
    return std::exchange(showOperation(), std::move(operation));
}

std::optional<QVariant> DynoProjectHook::activeProjectData(int fieldId)
{
    if (!dataProvider())
        return std::nullopt;
    return dataProvider()(fieldId);
}

void DynoProjectHook::hideField(int fieldId)
{
    if (hideOperation())
        hideOperation()(fieldId);
}

void DynoProjectHook::showFieldInEditor(int fieldId)
{
    if (showOperation())
        showOperation()(fieldId);
}
