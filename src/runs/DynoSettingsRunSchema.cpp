#include "runs/DynoSettingsRunSchema.h"

#include "dyno/DynoSetting.h"
#include "dyno/DynoSettings.h"

#include <QWidget>

DynoSetting* DynoSettingsRunSchema::setting(int settingId, int instance)
{
    if (dynoSettings)
        dynoSettings->declareIfNeeded();
    // getSetting is fatal for an undeclared id: ask first.
    if (!dynoSettings || settingId < 0 || settingId >= DynoSettingCount || !dynoSettings->isDeclared(settingId))
        return nullptr;
    if (instance < 0 || instance >= dynoSettings->instanceCount(settingId))
        return nullptr;
    return dynoSettings->getSetting(settingId, instance);
}

QList<int> DynoSettingsRunSchema::settingIds() const
{
    QList<int> ids;
    if (!dynoSettings)
        return ids;
    dynoSettings->declareIfNeeded();
    for (int id = 0; id < DynoSettingCount; ++id)
        if (dynoSettings->isDeclared(id))
            ids.append(id);
    return ids;
}

bool DynoSettingsRunSchema::hasSetting(int settingId) const
{
    return setting(settingId, 0) != nullptr;
}

int DynoSettingsRunSchema::instanceCount(int settingId) const
{
    // A run file keeps every instance its page group can hold, whatever number
    // the present device profile shows; instances beyond it have no current value.
    const DynoSetting* first = setting(settingId, 0);
    return first ? qMax(dynoSettings->instanceCount(settingId), first->maxInstanceCount) : 0;
}

DynoSettingWidgetType DynoSettingsRunSchema::widgetType(int settingId) const
{
    const DynoSetting* s = setting(settingId, 0);
    return s ? s->widgetType : WidgetNone;
}

QString DynoSettingsRunSchema::key(int settingId, int instance) const
{
    // The first instance's pattern names every instance.
    const DynoSetting* s = setting(settingId, 0);
    return s ? s->getKey(instance) : QString();
}

QVariant DynoSettingsRunSchema::value(int settingId, int instance) const
{
    const DynoSetting* s = setting(settingId, instance);
    return s ? s->getValue() : QVariant();
}

QString DynoSettingsRunSchema::label(int settingId, int instance) const
{
    const DynoSetting* s = setting(settingId, instance);
    if (!s)
        return key(settingId, instance);
    return s->label.isEmpty() ? key(settingId, instance) : s->label;
}

QString DynoSettingsRunSchema::valueText(const QString& key, const QVariant& value) const
{
    if (!dynoSettings)
        return QString();
    dynoSettings->declareIfNeeded();
    return dynoSettings->getValueText(key, value);
}

QStringList DynoSettingsRunSchema::accessKeys(int settingId, int instance) const
{
    const DynoSetting* s = setting(settingId, instance);
    QStringList keys = s ? accessKeysOfWidget(s->widget) : QStringList();
    if (keys.isEmpty() && instance > 0) {
        // An instance beyond the group's pages sits on no page: it follows the
        // lock of the group that shows the first instance.
        if (const DynoSetting* first = setting(settingId, 0)) {
            const QStringList groupKeys = accessKeysOfWidget(first->widget);
            if (!groupKeys.isEmpty())
                keys.append(groupKeys.first());
        }
    }
    return keys;
}

QStringList DynoSettingsRunSchema::accessKeysOfWidget(const QWidget* widget)
{
    QStringList keys;
    for (const QObject* o = widget; o; o = o->parent()) {
        const QString k = o->property("acmKey").toString();
        if (!k.isEmpty())
            keys.prepend(k);
    }
    return keys;
}

void DynoSettingsRunSchema::install()
{
    static DynoSettingsRunSchema schema;
    AbstractDynoSettingsSchema::setGlobal(&schema);
}
