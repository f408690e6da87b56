#pragma once
// The editor row of one operand: type, quantity, value and unit. Every edit is
// written into the Argument at once. The four parts are public direct children,
// so owners and the settings store can reach them one by one.
//
// The row never changes the operand by merely showing it: text the row puts into
// the value field itself is not read back, and while that text stands untouched
// it means the stored value (a constant keeps its full precision).

#include "dyno/editors/AbstractArgumentWidget.h"
#include "lib/Quantity.h"

#include <QPoint>
#include <QString>

class Argument;
class ArgumentLineEdit;
class QComboBox;
class QDoubleValidator;
class QuantityComboBox;
class Unit;
class UnitComboBox;

class ArgumentWidget : public AbstractArgumentWidget
{
    Q_OBJECT
public:
    // Without an Argument the row makes its own, a child of the row.
    explicit ArgumentWidget(QWidget* parent = nullptr, Argument* argument = nullptr);
    ~ArgumentWidget() override;

    Argument* argument = nullptr; // not owned unless it is the row's own
    QDoubleValidator* validator = nullptr;
    QComboBox* typeSelector = nullptr;
    ArgumentLineEdit* valueField = nullptr;
    QuantityComboBox* quantitySelector = nullptr;
    UnitComboBox* unitSelector = nullptr;

    // Edits another Argument from now on (the row's own one is dropped).
    void setArgument(Argument* edited);

    QString getTypeKeyAndSourceString() const override;
    void setFromTypeKeyAndSourceString(const QString& text) override;
    // 0 or more fixes the quantity (selector disabled); negative frees it.
    void setUnitType(int quantity) override;

public slots:
    void slot_updateWidgetToCurrentArgument();
    void slot_unitChanged(const Unit* unit);
    void slot_typeChanged(int type);
    // True when the text was refused (an error box said why) or the type is unknown.
    bool slot_validateAndUpdateArgument();
    void slot_showValueSelector();
    void slot_valueContextMenuRequested(QPoint pos);

private slots:
    void slot_quantityChanged(Quantity quantity);
    void slot_valueTextChanged();
    void slot_queuedValidation();

private:
    void connectArgument();
    // Puts text into the value field without reading it back.
    void fillValueField(const QString& text);
    bool valueFieldUntouched() const;

    bool filling = false;
    QString filledText;
    const Unit* filledUnit = nullptr;
};
