/*
 * Turns a coefficient list into one line of text and back, so that a model can pass between
 * editors through the system clipboard. copy() and paste() add clipboard access around text() and
 * parse(). The caller's list is written only after the whole text has passed, so a failed paste
 * leaves it alone.
 */
#include "tools/LossModelClipboard.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include <cmath>

namespace LossModelClipboard {

QString text(const QList<double>& coefficients)
{
    QString result;
    for (qsizetype k = 0; k < coefficients.size() && k < FieldCount; ++k)
        result += QString::number(coefficients.at(k), 'E', Precision) + QLatin1Char(' ');
    return result;
}

bool parse(const QString& text, QList<double>* values)
{
    QList<double> parsed;
    bool anyNumber = false;
    // Position decides the coefficient: "1  2" with two blanks gives 1, 0, 2.
    for (const QString& part : text.split(QLatin1Char(' '))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty()) {
            parsed.append(0.0);
            continue;
        }
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        // A paste that is no model changes nothing rather than zeroing the stored one.
        if (!ok || !std::isfinite(value) || value < 0.0)
            return false;
        parsed.append(value);
        anyNumber = true;
    }
    if (!anyNumber)
        return false;
    // A full list from text() ends with a blank and splits into six parts; the cut to five drops
    // the empty last one. "1 2" is padded to 1, 2, 0, 0, 0.
    parsed.resize(FieldCount, 0.0);
    *values = parsed;
    return true;
}

void copy(const QList<double>& coefficients)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text(coefficients));
}

bool paste(QList<double>* values)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    if (!parse(clipboard->text(), values)) {
        qDebug().noquote() << Q_FUNC_INFO << "clipboard text is no loss model; nothing pasted";
        return false;
    }
    return true;
}

} // namespace LossModelClipboard
