#pragma once
// A number ticker whose every label names its tick, whatever number format the
// axis has. With a fixed-point format of d decimals the step is a multiple of
// 10^-d while the range holds two such steps, so the axis keeps its decimals;
// a finer step, and any step in exponent or general form, gets the digits it
// needs. The static functions are the same rule for scales drawn without the
// plot library.

#include <QList>
#include <qcustomplot.h>

class PrecisionAxisTicker : public QCPAxisTicker
{
public:
    // Mantissa digits past which a double names nothing more.
    static constexpr int MaxDigits = 15;

    // A step of its own (> 0) is kept as given; 0 lets the range choose it.
    void setTickStep(double step);
    double tickStep() const { return fixedStep; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override;

    // `step` (a round step for a range of `span`) or, when its multiples need
    // more than `decimals` decimals, the nearest multiple of 10^-decimals with
    // a mantissa of 1, 2 or 5 that the span holds twice. `exactStep` is the
    // span divided by the tick count. Negative decimals (exponent form) keep it.
    static double stepForDecimals(double step, double exactStep, double span, int decimals);
    // The precision (decimals for 'f', mantissa digits for 'e' and 'g') that
    // names every tick, multiples of `step`; `precision` at the least. Label
    // format 'f' becomes 'e' where it would need more than MaxDigits decimals.
    static int labelPrecision(const QList<double>& ticks, double step, QChar& formatChar, int precision);
    // The same for the decimals of formatNumber (negative: exponent form).
    static int labelDecimals(const QList<double>& ticks, double step, int decimals);

private:
    double fixedStep = 0.0;
};
