#pragma once
// The built-in loss-model editor: the equation line and one box per coefficient
// c0..c4. It stands in until the engineering-tools code registers its editor.

#include "dyno/editors/AbstractLossModelEditor.h"

class QLabel;
class SciNotDoubleSpinBox;

class BasicLossModelEditor : public AbstractLossModelEditor
{
    Q_OBJECT
public:
    static constexpr int CoefficientCount = 5;

    explicit BasicLossModelEditor(QWidget* parent = nullptr);

    QList<double> getLossModel() const override;
    // Exactly five coefficients are kept: missing ones read 0, extra ones are dropped.
    void setLossModel(const QList<double>& coefficients) override;
    void setArgumentName(const QString& name) override;

    QString argumentName() const { return argument; }
    QString equationText() const;
    SciNotDoubleSpinBox* coefficientBox(int n) const;

private:
    void updateEquation();

    QString argument = QStringLiteral("v");
    QLabel* equation = nullptr;
    SciNotDoubleSpinBox* boxes[CoefficientCount] = {};
};
