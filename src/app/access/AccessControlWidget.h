#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The protection page: status line and the Enable, Disable and Unlock buttons.
class AccessControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AccessControlWidget(QWidget* parent = nullptr);

    // Locks at start when a password or a dyno model is stored; called by the
    // screen that shows this page, after constructing it.
    void restoreLockState();

    bool askPassword();
    // Stored form of a new password (salted, iterated; see PasswordHash).
    static QByteArray hashPassword(const QString& password);
    // Maker's service unlock; a wrong PIN counts as a wrong password.
    void unlockWithServicePin();
    // PIN of the given local date: base - (month * multiplier + day).
    static qint64 servicePin(const QDate& date);

    static const QString passwordKey;      // "ACM/key"
    static const QString pinBaseKey;       // setting, default defaultPinBase
    static const QString pinMultiplierKey; // setting, default defaultPinMultiplier
    static constexpr int defaultPinBase = 7391;
    static constexpr int defaultPinMultiplier = 37;
    static constexpr int maxTries = 5;

    int triesLeft = maxTries;
    QLabel* statusLabel = nullptr;
    QPushButton* enableButton = nullptr;
    QPushButton* disableButton = nullptr;
    QPushButton* unlockButton = nullptr;

public slots:
    void slot_enable();
    void slot_disable();
    void slot_unlock();

private:
    // false when no tries are left (and says so); otherwise true.
    bool checkTriesLeft();
    void showUnlocked();
};
