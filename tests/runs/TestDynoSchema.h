/*
 * Lets code that asks the global schema for setting keys, kinds and values run against a few
 * entries chosen by a test. The non-const methods fill the maps, and the overridden const ones
 * read them by setting id, by id and instance, or by key.
 */
#pragma once
// A small dyno-settings schema for tests: settings with key patterns, instance
// counts, editor kinds and current values. Installs itself while it lives.

#include "runs/AbstractDynoSettingsSchema.h"

#include <QMap>

class TestDynoSchema : public AbstractDynoSettingsSchema
{
public:
    struct Setting_t
    {
        QString keyPattern; // "%1" is replaced by the instance
        int instances;
        DynoSettingWidgetType widgetType;
    };

    TestDynoSchema();
    ~TestDynoSchema() override;

    void add(int id, const QString& keyPattern, int instances, DynoSettingWidgetType widgetType);
    void setValue(int id, int instance, const QVariant& value);
    void setLabel(int id, int instance, const QString& label);
    void setValueText(const QString& key, const QString& text);
    void setAccessKeys(int id, const QStringList& keys);

    QList<int> settingIds() const override;
    int instanceCount(int settingId) const override;
    DynoSettingWidgetType widgetType(int settingId) const override;
    QString key(int settingId, int instance) const override;
    QVariant value(int settingId, int instance) const override;
    QString label(int settingId, int instance) const override;
    QString valueText(const QString& key, const QVariant& value) const override;
    QStringList accessKeys(int settingId, int instance) const override;

private:
    QMap<int, Setting_t> m_settings;
    // Keyed by {setting id, instance}; a pair without an entry reads as an invalid QVariant.
    QMap<QPair<int, int>, QVariant> m_values;
    QMap<QPair<int, int>, QString> m_labels;
    QMap<QString, QString> m_valueTexts;
    QMap<int, QStringList> m_accessKeys;
    // The global schema found at construction. It is not owned and must outlive this object, whose
    // destructor reinstalls it.
    AbstractDynoSettingsSchema* m_previous;
};
