/*
 * Answers the dyno-settings schema interface from in-memory maps that a test fills through the add
 * and set methods. The constructor makes the object the global schema and the destructor puts the
 * earlier one back, so nested instances must go in reverse order of creation. Lookups do not fail:
 * what was not entered reads as a default value, except a label, which falls back to the setting's
 * key.
 */
#include "TestDynoSchema.h"

TestDynoSchema::TestDynoSchema()
    : m_previous(AbstractDynoSettingsSchema::global())
{
    AbstractDynoSettingsSchema::setGlobal(this);
}

TestDynoSchema::~TestDynoSchema()
{
    AbstractDynoSettingsSchema::setGlobal(m_previous);
}

void TestDynoSchema::add(int id, const QString& keyPattern, int instances, DynoSettingWidgetType widgetType)
{
    m_settings.insert(id, {keyPattern, instances, widgetType});
}

void TestDynoSchema::setValue(int id, int instance, const QVariant& value)
{
    m_values.insert({id, instance}, value);
}

QList<int> TestDynoSchema::settingIds() const
{
    return m_settings.keys();
}

int TestDynoSchema::instanceCount(int settingId) const
{
    // An unknown id gives a value-initialised Setting_t and so 0 instances.
    return m_settings.value(settingId).instances;
}

DynoSettingWidgetType TestDynoSchema::widgetType(int settingId) const
{
    return m_settings.value(settingId).widgetType;
}

QString TestDynoSchema::key(int settingId, int instance) const
{
    const QString pattern = m_settings.value(settingId).keyPattern;
    // Only a pattern with the marker goes through arg(), which would log a warning for the others:
    // "gain_%1" with instance 2 becomes "gain_2".
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(instance) : pattern;
}

QVariant TestDynoSchema::value(int settingId, int instance) const
{
    return m_values.value({settingId, instance});
}

void TestDynoSchema::setLabel(int id, int instance, const QString& label)
{
    m_labels.insert({id, instance}, label);
}

void TestDynoSchema::setValueText(const QString& key, const QString& text)
{
    m_valueTexts.insert(key, text);
}

void TestDynoSchema::setAccessKeys(int id, const QStringList& keys)
{
    m_accessKeys.insert(id, keys);
}

QString TestDynoSchema::label(int settingId, int instance) const
{
    return m_labels.value({settingId, instance}, key(settingId, instance));
}

QString TestDynoSchema::valueText(const QString& key, const QVariant& value) const
{
    Q_UNUSED(value);
    return m_valueTexts.value(key);
}

QStringList TestDynoSchema::accessKeys(int settingId, int instance) const
{
    Q_UNUSED(instance);
    return m_accessKeys.value(settingId);
}
