#include "dyno/DynoSetting.h"

#include "dyno/DynoSettingKind.h"
#include "lib/Tools.h"

// Keys count instances from 0 and labels from 1: for instance 0, "%1" becomes 0 in the key and 1
// in the label.
DynoSetting::DynoSetting(const QString& keyPattern, const QString& labelPattern, QWidget* editor,
                         DynoSettingWidgetType widgetType, int instance, int controllerOffset)
    : widget(editor)
    , keyPattern(keyPattern)
    , key(argIfPlaceholder(keyPattern, instance))
    , label(argIfPlaceholder(labelPattern, instance + 1))
    , widgetType(widgetType)
    , controllerOffset(controllerOffset)
    , instance(instance)
    , maxInstanceCount(1)
{
    // Offset 0 means no change connection is wanted, so leaving here also avoids the log line
    // below.
    if (controllerOffset == 0 || !editor)
        return;
    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    const bool connected = kind && kind->connectChange && kind->connectChange(editor, this);
    if (!connected)
        qDebug() << Q_FUNC_INFO << "trying to connect not supported interface setting type" << int(widgetType) << key;
}

DynoSetting::~DynoSetting() = default;

QString DynoSetting::getKey(int instance) const
{
    return argIfPlaceholder(keyPattern, instance);
}

QVariant DynoSetting::getValue() const
{
    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    if (!kind) {
        qDebug() << Q_FUNC_INFO << "widget not supported" << int(widgetType) << key;
        return {};
    }
    // An invalid value means the widget is not of this kind.
    const QVariant value = kind->read(widget);
    // A stand-in widget took the place of an editor that could not be made.
    if (!value.isValid())
        qDebug() << Q_FUNC_INFO << "no editor of widget type" << int(widgetType) << key;
    return value;
}

void DynoSetting::setValue(const QVariant& value)
{
    const DynoSettingKind_t* kind = dynoSettingKind(widgetType);
    if (!kind) {
        qDebug() << Q_FUNC_INFO << "widget not supported" << int(widgetType) << key;
        return;
    }
    if (!kind->write(widget, value))
        qDebug() << Q_FUNC_INFO << "no editor of widget type" << int(widgetType) << key;
}

// No dyno controller in this edition: nothing to pass the value on to.
void DynoSetting::slot_valueChangedDispatcherInt(int) { }
void DynoSetting::slot_valueChangedDispatcherFloat(double) { }
