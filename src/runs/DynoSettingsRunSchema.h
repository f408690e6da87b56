#pragma once
// The run files' view of the dyno settings registry: declared settings in id
// order with their keys, editor kinds, current values, labels, value texts and
// the access keys of the pages that show them.

#include "runs/AbstractDynoSettingsSchema.h"

class DynoSetting;

class DynoSettingsRunSchema : public AbstractDynoSettingsSchema
{
public:
    QList<int> settingIds() const override;
    bool hasSetting(int settingId) const override;
    // The most instances the setting's page group holds (run files keep that
    // many), at least the number the device profile declares.
    int instanceCount(int settingId) const override;
    DynoSettingWidgetType widgetType(int settingId) const override;
    QString key(int settingId, int instance) const override;
    // Null for an instance the present device profile does not have.
    QVariant value(int settingId, int instance) const override;
    QString label(int settingId, int instance) const override;
    QString valueText(const QString& key, const QVariant& value) const override;
    QStringList accessKeys(int settingId, int instance) const override;

    // Installs the process-wide adapter as the run files' schema. Call once the
    // dyno settings are declared (their settings-ready signal); calling it
    // again is harmless.
    static void install();

    // The "acmKey" properties of the widget's ancestors, outermost first.
    static QStringList accessKeysOfWidget(const QWidget* widget);

private:
    // Null for an undeclared id or an instance beyond the count.
    static DynoSetting* setting(int settingId, int instance);
};
