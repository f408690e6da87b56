// Placeholder until this area is built.
#include "dyno/DynoSetting.h"

DynoSetting::DynoSetting(const QString& keyPattern, const QString& labelPattern, QWidget* editor,
                         DynoSettingWidgetType widgetType, int instance, int controllerOffset)
    : widget(editor), keyPattern(keyPattern), key(keyPattern), label(labelPattern), widgetType(widgetType),
      controllerOffset(controllerOffset), instance(instance)
{
}
DynoSetting::~DynoSetting() = default;
QString DynoSetting::getKey(int) const { return key; }
QVariant DynoSetting::getValue() const { return {}; }
void DynoSetting::setValue(const QVariant&) {}
void DynoSetting::slot_valueChangedDispatcherInt(int) {}
void DynoSetting::slot_valueChangedDispatcherFloat(double) {}
