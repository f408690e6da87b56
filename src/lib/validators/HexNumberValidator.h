#pragma once
// Validator of line edits that take an unsigned number in hexadecimal digits,
// up to `maximum` (and no more digits than maximum has). Zero stays
// Intermediate: it is taken, but never reported as acceptable.

#include <QValidator>

class HexNumberValidator : public QValidator
{
    Q_OBJECT

public:
    explicit HexNumberValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // Holders set it directly after construction, at least 1.
    quint64 maximum = ~quint64(0);
};
