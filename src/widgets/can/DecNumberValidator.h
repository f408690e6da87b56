#pragma once
// Decimal twin of HexNumberValidator: unsigned decimal digits up to `maximum`
// (and no more digits than maximum has); zero stays Intermediate.

#include <QValidator>

class DecNumberValidator : public QValidator
{
    Q_OBJECT

public:
    explicit DecNumberValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // Holders set it directly after construction, at least 1.
    quint64 maximum = ~quint64(0);
};
