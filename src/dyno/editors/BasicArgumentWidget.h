#pragma once
// The built-in operand editor: type, value, quantity and unit in one row. It stands in
// until the user-function code registers its editor. It has no channel or project-field
// chooser, so channel keys and project-field keys are typed into the value field.
// Its state is what its four child editors show, so the settings store can bind them
// one by one.

#include "dyno/editors/AbstractArgumentWidget.h"

class QComboBox;
class QDoubleValidator;
class QLineEdit;
class QuantityComboBox;
class Unit;
class UnitComboBox;

class BasicArgumentWidget : public AbstractArgumentWidget
{
    Q_OBJECT
public:
    // Row of the type selector, the operand kind.
    enum Type {
        Null = 0,
        Constant = 1,
        Channel = 2,
        ProjectInfo = 3
    };

    explicit BasicArgumentWidget(QWidget* parent = nullptr);

    // "null", "constant", "channel", "projectInfo"; "unknown" for other numbers.
    static QString typeKey(int type);
    // 0 (null) for a key the table lacks.
    static int typeFromKey(const QString& key);

    // A constant's source is its SI value; channels and project fields give their key.
    QString getTypeKeyAndSourceString() const override;
    // Empty text gives a null operand; text without a type key before ":" is refused.
    void setFromTypeKeyAndSourceString(const QString& text) override;
    void setUnitType(int quantity) override;

    int type() const;
    QComboBox* typeBox() const { return typeSelector; }
    QLineEdit* valueEdit() const { return valueField; }
    QuantityComboBox* quantityBox() const { return quantitySelector; }
    UnitComboBox* unitBox() const { return unitSelector; }

private slots:
    void slot_typeChanged(int type);
    void slot_unitChanged(const Unit* unit);

private:
    void adaptToType(int type);
    const Unit* currentUnit() const;

    QComboBox* typeSelector = nullptr;
    QLineEdit* valueField = nullptr;
    QuantityComboBox* quantitySelector = nullptr;
    UnitComboBox* unitSelector = nullptr;
    QDoubleValidator* validator = nullptr;
    int shownType = Null;
    const Unit* shownUnit = nullptr; // the unit the value text is written in
};
