/*
 * Runs the password protection of the settings from one page: enabling stores a hashed password,
 * and unlocking or disabling asks for it again. The slots deal with the answer first, then change
 * the settings file and accessControlManager, and last bring label and buttons in line. Password
 * and PIN prompts draw on one in-memory triesLeft counter. The constructor shows the disabled
 * state, so restoreLockState() has to follow it for a stored lock to take effect.
 */
#include "app/access/AccessControlWidget.h"

#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "app/access/PasswordDialog.h"
#include "app/access/PasswordHash.h"
#include "lib/Tools.h"

const QString AccessControlWidget::passwordKey = QStringLiteral("ACM/key");
const QString AccessControlWidget::pinBaseKey = QStringLiteral("servicePin/base");
const QString AccessControlWidget::pinMultiplierKey = QStringLiteral("servicePin/multiplier");

AccessControlWidget::AccessControlWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    statusLabel = new QLabel(tr("Status: Disabled"), this);
    statusLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    enableButton = new QPushButton(tr("Enable"), this);
    disableButton = new QPushButton(tr("Disable"), this);
    unlockButton = new QPushButton(tr("Unlock"), this);
    layout->addWidget(statusLabel);
    layout->addWidget(enableButton);
    layout->addWidget(disableButton);
    layout->addWidget(unlockButton);
    layout->addStretch();
    connect(enableButton, &QPushButton::clicked, this, &AccessControlWidget::slot_enable);
    connect(disableButton, &QPushButton::clicked, this, &AccessControlWidget::slot_disable);
    connect(unlockButton, &QPushButton::clicked, this, &AccessControlWidget::slot_unlock);
    disableButton->setEnabled(false);
    unlockButton->setEnabled(false);
}

void AccessControlWidget::restoreLockState()
{
    MySettings& settings = MySettings::instance();
    if (!settings.contains(QStringLiteral("script")) && !settings.contains(passwordKey))
        return;
    accessControlManager.lock();
    statusLabel->setText(tr("Status: Locked"));
    enableButton->setEnabled(false);
    disableButton->setEnabled(true);
    unlockButton->setEnabled(true);
}

QByteArray AccessControlWidget::hashPassword(const QString& password)
{
    return PasswordHash::make(password);
}

// Shared end of enabling and of both unlock paths. The Disable button is left alone, so protection
// can still be removed while the pages are open.
void AccessControlWidget::showUnlocked()
{
    statusLabel->setText(tr("Status: Enabled, unlocked"));
    unlockButton->setEnabled(false);
}

void AccessControlWidget::slot_enable()
{
    PasswordDialog dialog(this, tr("Enter new password to protect settings"), tr("Enter new password"));
    // The dialog has already run inside its constructor, so result() is final here.
    if (dialog.result() != QDialog::Accepted)
        return;
    const QString password = dialog.password();
    if (password.isEmpty())
        return;
    // The stored form is pure ASCII (prefix, digits, Base64, '$'), so the trip through Latin-1
    // loses nothing.
    MySettings::instance().setValue(passwordKey, QString::fromLatin1(hashPassword(password)));
    // Locking and unlocking at once applies the marks and opens the
    // Protect/Unprotect menu of the tabs.
    accessControlManager.lock();
    // Needs the lock() before it: unlock() returns without a signal when nothing is locked.
    accessControlManager.unlock();
    showUnlocked();
    enableButton->setEnabled(false);
    disableButton->setEnabled(true);
}

// Called after an answer is typed but before it is compared. With maxTries 5, five wrong answers
// bring triesLeft to 0 and a sixth is refused even if right.
bool AccessControlWidget::checkTriesLeft()
{
    if (triesLeft >= 1)
        return true;
    showError(tr("Exceeded number of password tries"), this);
    return false;
}

bool AccessControlWidget::askPassword()
{
    bool ok = false;
    const QString password
        = QInputDialog::getText(this, tr("Enter password"), tr("Enter password"), QLineEdit::Password, QString(), &ok);
    if (!ok || password.isEmpty())
        return false;
    if (!checkTriesLeft())
        return false;
    MySettings& settings = MySettings::instance();
    const QByteArray stored = settings.value(passwordKey).toString().toLatin1();
    if (!PasswordHash::verify(password, stored)) {
        --triesLeft;
        showError(tr("Invalid password"), this);
        return false;
    }
    // An old unsalted hash is replaced as soon as the password is known.
    if (PasswordHash::isLegacy(stored))
        settings.setValue(passwordKey, QString::fromLatin1(hashPassword(password)));
    return true;
}

void AccessControlWidget::slot_disable()
{
    if (!askPassword())
        return;
    // Only the password entry goes; the page marks stay in the settings file for the next time
    // protection is enabled.
    MySettings::instance().remove(passwordKey);
    accessControlManager.unlock();
    statusLabel->setText(tr("Status: Disabled"));
    disableButton->setEnabled(false);
    unlockButton->setEnabled(false);
    enableButton->setEnabled(true);
}

void AccessControlWidget::slot_unlock()
{
    if (!askPassword())
        return;
    accessControlManager.unlock();
    showUnlocked();
}

// With the defaults, 15 March gives 7391 - (3 * 37 + 15) = 7265. An entry that is present but no
// integer counts as 0, not as the default.
qint64 AccessControlWidget::servicePin(const QDate& date)
{
    const MySettings& settings = MySettings::instance();
    // 64 bits: any two ints from the settings file give a result without overflow.
    const qint64 base = settings.value(pinBaseKey, defaultPinBase).toInt();
    const qint64 multiplier = settings.value(pinMultiplierKey, defaultPinMultiplier).toInt();
    return base - (date.month() * multiplier + date.day());
}

void AccessControlWidget::unlockWithServicePin()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Enter PIN"), QStringLiteral("PIN"),
                                                 QLineEdit::Password, QString(), &ok);
    if (!ok || answer.isEmpty())
        return;
    if (!checkTriesLeft())
        return;
    bool isNumber = false;
    // Surrounding blanks are dropped. Text that is no decimal number costs a try, just like a
    // wrong number.
    const qint64 pin = answer.trimmed().toLongLong(&isNumber, 10);
    if (!isNumber || pin != servicePin(QDate::currentDate())) {
        --triesLeft;
        showError(tr("Invalid PIN"), this);
        return;
    }
    // The stored entries are not touched, so restoreLockState() locks again at the next start.
    accessControlManager.unlock();
    showUnlocked();
}
