#pragma once

#include "widgets/numbers/DoubleSpinBoxWithCleanStep.h"

class QRegularExpressionValidator;

// Shows and accepts numbers in exponent notation (1.2300E-04), for values of
// very different magnitudes such as model coefficients.
class SciNotDoubleSpinBox : public DoubleSpinBoxWithCleanStep
{
    Q_OBJECT

public:
    explicit SciNotDoubleSpinBox(QWidget* parent = nullptr);

    // Mantissa digits after the point, kept within 0 .. 20.
    void setPrecision(int precision);
    int getPrecision() const { return precision; }

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;

private:
    QRegularExpressionValidator* validator = nullptr;
    int precision = 2;
};
