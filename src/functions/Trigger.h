#pragma once
// Decides when its owner acts: fires signal_shoot on a keyboard shortcut pressed
// anywhere in the program, on a gamepad press, and from check(), which the owner
// calls periodically to evaluate the operand and the manual activation.
// Single mode fires on each change of the operand from 0 (or NaN) to another
// value; repeat mode fires every interval while the operand is non-zero or the
// trigger is active, on a fixed grid.

#include "functions/TriggerSettings.h"

#include <QObject>
#include <QString>

class QDomElement;
class QKeyEvent;

class Trigger : public QObject
{
    Q_OBJECT

public:
    explicit Trigger(QObject* parent = nullptr);

    qint64 lastShotTime; // ms since the epoch; the repeat schedule's time base
    bool lastState = true;
    // Owners may read and write it directly.
    TriggerSettings settings;

    void setSettings(const TriggerSettings& newSettings);
    // now: ms since the epoch, the clock of the constructor.
    void check(qint64 now);

    // Attributes "mode", "interval", "shortcut", "active", "gamepad" and a child "argument".
    void writeXml(QDomElement& element) const;
    // Missing or non-numeric attributes read as 0; the interval becomes at
    // least 10 ms, rounded down to a multiple of 10.
    void readXml(const QDomElement& element);
    // "S" or "R:<interval>", " ( <shortcut> )" when set, a space, the operand.
    QString getDescription() const;

signals:
    void signal_shoot();

public slots:
    void slot_globalKeyPress(QKeyEvent* event);
};
