#pragma once
// Editor of one operand (null, constant, channel, project information). Its direct
// children are a type combo box, a value line edit, a QuantityComboBox and a
// UnitComboBox, which the settings store binds one by one. The user-function code
// registers the full editor through DynoSettingEditorFactory.

#include <QString>
#include <QWidget>

class AbstractArgumentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AbstractArgumentWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    // The operand's type key, ":" and its source string.
    virtual QString getTypeKeyAndSourceString() const = 0;
    virtual void setFromTypeKeyAndSourceString(const QString& text) = 0;
    // 0 or more fixes the operand's quantity and disables the selector; negative frees it.
    virtual void setUnitType(int quantity) = 0;

signals:
    void signal_argumentChanged();
};
