#pragma once
// One instance of one dyno setting. The editor is the only holder of the value;
// this object knows its keys, label and editor kind and reads or writes the editor.

#include "dyno/DynoSettingWidgetType.h"

#include <QDebug>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

class DynoSetting : public QObject
{
    Q_OBJECT
public:
    DynoSetting(const QString& keyPattern, const QString& labelPattern, QWidget* editor,
                DynoSettingWidgetType widgetType, int instance, int controllerOffset);
    ~DynoSetting() override;

    // keyPattern with "%1" filled with the given instance (counted from 0).
    QString getKey(int instance) const;
    // The editor's value in the form of the widget type (SI for unit spin boxes).
    QVariant getValue() const;
    // Writes a value into the editor by widget type.
    void setValue(const QVariant& value);

    // The editor as T when the setting has the expected kind; null (and a log line) otherwise.
    template<typename T> T* getWidget(DynoSettingWidgetType expected) const
    {
        if (widgetType != expected) {
            qDebug() << "DynoSetting::getWidget: setting has different widget type than requested. Should be:"
                     << int(widgetType);
            return nullptr;
        }
        // A stand-in widget (no editor of that kind could be made) gives null too.
        return dynamic_cast<T*>(widget);
    }

    QWidget* widget = nullptr;
    QString keyPattern;
    QString key;
    QString label;
    DynoSettingWidgetType widgetType = WidgetSpinBox;
    int controllerOffset = 0;
    int instance = 0;
    int maxInstanceCount = 1;

public slots:
    // Hooks for passing a changed value on to the dyno controller; no controller in this edition.
    void slot_valueChangedDispatcherInt(int value);
    void slot_valueChangedDispatcherFloat(double value);
};
