#pragma once
// What the run file needs to know of the declared dyno settings: the settings in
// schema order, each one's instance count, editor kind, instance keys and current
// values. The dyno configuration implements it and installs it with setGlobal();
// until then run files keep "/setup" as found (see RunFile::readDynoSettings).

#include "dyno/DynoSettingWidgetType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class AbstractDynoSettingsSchema
{
public:
    virtual ~AbstractDynoSettingsSchema() = default;

    // Declared setting ids, ascending.
    virtual QList<int> settingIds() const = 0;
    virtual bool hasSetting(int settingId) const { return settingIds().contains(settingId); }
    virtual int instanceCount(int settingId) const = 0;
    // The editor kind of the setting; a value that is no kind is not stored.
    virtual DynoSettingWidgetType widgetType(int settingId) const = 0;
    // The dataset name of one instance.
    virtual QString key(int settingId, int instance) const = 0;
    // The current value of one instance, in the form its editor kind holds.
    virtual QVariant value(int settingId, int instance) const = 0;
    // The row label of one instance.
    virtual QString label(int settingId, int instance) const { return key(settingId, instance); }
    // Display text of a stored value (option text of combo-box settings); empty
    // when the schema has none of its own.
    virtual QString valueText(const QString& key, const QVariant& value) const
    {
        Q_UNUSED(key);
        Q_UNUSED(value);
        return QString();
    }
    // Access-control keys of the settings pages that show the instance (outer
    // group first); empty for a setting on no protected page.
    virtual QStringList accessKeys(int settingId, int instance) const
    {
        Q_UNUSED(settingId);
        Q_UNUSED(instance);
        return {};
    }

    // The installed schema; null while none is.
    static AbstractDynoSettingsSchema* global();
    // Does not take ownership; pass null to uninstall.
    static void setGlobal(AbstractDynoSettingsSchema* schema);

private:
    static AbstractDynoSettingsSchema* s_global;
};
