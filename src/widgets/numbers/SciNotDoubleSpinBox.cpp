#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

SciNotDoubleSpinBox::SciNotDoubleSpinBox(QWidget* parent)
    : DoubleSpinBoxWithCleanStep(parent)
{
    validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d*\\.?\\d+([eE][+-]?\\d+)?")),
                                                this);
    // The spin box rounds values to its decimals; keep the double's full precision.
    setDecimals(323);
}

void SciNotDoubleSpinBox::setPrecision(int precision)
{
    this->precision = std::clamp(precision, 0, 20);
}

QValidator::State SciNotDoubleSpinBox::validate(QString& text, int& pos) const
{
    return validator->validate(text, pos);
}

double SciNotDoubleSpinBox::valueFromText(const QString& text) const
{
    return text.toDouble(); // 0 when it is no number
}

QString SciNotDoubleSpinBox::textFromValue(double value) const
{
    return QString::number(value, 'E', precision);
}
