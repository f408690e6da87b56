/*
 * Exercises the app's access protection end to end: the stored password forms, the global lock
 * manager, the tab widget that follows it, the page that turns protection on and off, and the
 * password dialog. Prompts and menus block their caller, so a test first schedules an answer
 * through whenShown() and then makes the call that opens the window. State is shared through the
 * settings, the global accessControlManager and the collected messages, which init() resets before
 * each test function and data row. The tabs learn of locking and unlocking through the manager, so
 * they are built before the lock state changes.
 */
#include "TestMain.h"
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <functional>

#include "TestUtil.h"
#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "app/access/AccessControlManager.h"
#include "app/access/AccessControlWidget.h"
#include "app/access/PasswordDialog.h"
#include "app/access/PasswordHash.h"
#include "lib/Tools.h"

namespace {
// Runs action on the next widget that find() returns, polling the event loop
// while a modal dialog or menu runs.
void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action, int timeoutMs = 5000)
{
    // The timer has no parent and frees itself on both ways out: widget found or deadline passed.
    // After a timeout the action never runs, so variables it would have filled keep their earlier
    // values.
    auto* timer = new QTimer;
    // Shared, because the closure is stored and copied while the copies must refer to one
    // deadline.
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, find, action, deadline] {
        if (QWidget* w = find()) {
            // Stop before acting: the action may run events itself, and a timer still ticking
            // would then act a second time.
            timer->stop();
            // Deferred deletion, because this code runs inside the timer's own signal and the
            // connection owns the captured find and action. Deleting the timer at once could
            // destroy them in mid-call.
            timer->deleteLater();
            action(w);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Answers the next QInputDialog with text, or cancels it when text is null.
void answerInput(const QString& text, QString* title = nullptr, QLineEdit::EchoMode* echo = nullptr)
{
    // Returns at once; the answer is given later, from the event loop of the prompt. Title and
    // echo are kept as raw pointers, so the variables behind them must live until the prompt has
    // been answered.
    whenShown([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
              [text, title, echo](QWidget* w) {
                  auto* dlg = static_cast<QInputDialog*>(w);
                  // Read the properties before closing the dialog, so that they are captured for a
                  // cancelled prompt too.
                  if (title)
                      *title = dlg->windowTitle();
                  if (echo)
                      *echo = dlg->textEchoMode();
                  // Null and empty differ here: QString() cancels, while "" is entered and
                  // accepted as an empty answer. The data rows rely on this difference.
                  if (text.isNull()) {
                      dlg->reject();
                  } else {
                      dlg->setTextValue(text);
                      dlg->accept();
                  }
              });
}

// Answers the next PasswordDialog with text, or cancels it when text is null.
void answerPasswordDialog(const QString& text)
{
    whenShown([] { return qobject_cast<PasswordDialog*>(QApplication::activeModalWidget()); },
              [text](QWidget* w) {
                  auto* dlg = static_cast<PasswordDialog*>(w);
                  if (text.isNull()) {
                      dlg->reject();
                  } else {
                      // Types into the first line edit found among the dialog's children, so the
                      // dialog must have one.
                      dlg->findChild<QLineEdit*>()->setText(text);
                      dlg->accept();
                  }
              });
}

// Triggers the only entry of the next context menu and reports its text.
void chooseMenuEntry(QString* text, int timeoutMs = 5000)
{
    whenShown([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
              [text](QWidget* w) {
                  auto* menu = static_cast<QMenu*>(w);
                  // value(0) yields a null pointer for a menu without entries, where at(0) would
                  // be out of range. The text then becomes a null string and nothing is triggered.
                  QAction* action = menu->actions().value(0);
                  *text = action ? action->text() : QString();
                  if (action)
                      action->trigger();
                  // trigger() runs the action but does not dismiss the popup. Without close() the
                  // call that opened the menu would keep waiting.
                  menu->close();
              },
              timeoutMs);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test plus _data supplies its
// rows. The tests read members of the page and the manager directly, such as triesLeft and locked,
// so renaming those breaks this class.
class TestAccess : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Texts passed to the message presenter since the last init(), in order. Tests compare them
    // with the expected messages in place of real message boxes.
    QStringList messages;

    static MySettings& settings() { return MySettings::instance(); }
    // Gives an empty array when no key is stored. Both stored forms are plain ASCII, so Latin-1
    // loses nothing.
    static QByteArray storedKey() { return settings().value("ACM/key").toString().toLatin1(); }

private slots:
    void initTestCase()
    {
        // Created before init() touches the settings for the first time.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(home->isValid());
        setMessagePresenter([this](MessageKind, const QString&, const QString& text, QWidget*) { messages << text; });
    }
    void cleanupTestCase()
    {
        // The presenter's lambda captures this, so it is replaced before the test object goes
        // away. The settings instance is then destroyed while the temporary home still exists.
        setMessagePresenter({});
        MySettings::destroyInstance();
        home.reset();
    }
    void init()
    {
        settings().clear();
        messages.clear();
        // The flags are written directly, because unlock() would leave manufacturerMode on, as
        // managerLockUnlock() shows.
        accessControlManager.locked = false;
        accessControlManager.manufacturerMode = false;
    }

    // ---- stored password form ----

    void hashRoundTrip_data()
    {
        // Each row pairs a password with a near miss that must not verify. The pairs would become
        // equal if hashing folded case or ß, or trimmed blanks. The dollar row uses the character
        // that separates the fields of the stored form.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("other");
        QTest::newRow("plain") << "Secret1"
                               << "secret1";
        QTest::newRow("non-ascii") << QString::fromUtf8("Grüße ß") << QString::fromUtf8("Grüsse ß");
        QTest::newRow("trailing blank") << "pass "
                                        << "pass";
        QTest::newRow("dollar signs") << "a$b$c$d"
                                      << "a$b$c";
    }
    void hashRoundTrip()
    {
        QFETCH(QString, password);
        QFETCH(QString, other);
        const QByteArray stored = AccessControlWidget::hashPassword(password);
        QVERIFY(stored.startsWith("pbkdf2-sha256$"));
        // The password must not appear as readable text in what goes to the settings file.
        QVERIFY(!stored.contains(password.toUtf8()));
        QVERIFY(!PasswordHash::isLegacy(stored));
        QVERIFY(PasswordHash::verify(password, stored));
        QVERIFY(!PasswordHash::verify(other, stored));
        // A fresh salt every time.
        QVERIFY(AccessControlWidget::hashPassword(password) != stored);
    }

    void hashKnownForms_data()
    {
        // The modern form has four fields separated by dollar signs: scheme, iteration count,
        // base64 salt and base64 digest. The legacy form is 32 lower-case hex digits without a
        // salt. The rows that damage the reference form change one part at a time, so a false
        // result points to that part.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("matches");
        // PBKDF2-HMAC-SHA256 reference value ("passwd", "salt", 1 iteration).
        const QByteArray reference = "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=";
        QTest::newRow("reference vector") << "passwd" << reference << true;
        QTest::newRow("reference, wrong password") << "Passwd" << reference << false;
        QTest::newRow("non-ascii, 1000 iterations")
            << QString::fromUtf8("Grüße")
            << QByteArray("pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$NzLBeuoIc1gy9MCj833Xdqa5aw1JRuZbuamW0WYeagc=")
            << true;
        QTest::newRow("legacy") << "secret" << QByteArray("9e49de6499a889eba3175ef471a4e339") << true;
        QTest::newRow("legacy utf-8") << QString::fromUtf8("Pässwort") << QByteArray("7b5128d0fb069eea9bfc7d6f48c43585")
                                      << true;
        QTest::newRow("legacy, other case") << "Secret" << QByteArray("9e49de6499a889eba3175ef471a4e339") << false;
        QTest::newRow("legacy upper-case hex is no known form")
            << "secret" << QByteArray("9EDD42FEE22F1B0C584FFEF74A5A3C65") << false;
        // An empty password must not match an absent key, or a device without a stored password
        // could be unlocked by just pressing OK.
        QTest::newRow("empty stored form") << "" << QByteArray() << false;
        QTest::newRow("wrong prefix") << "passwd"
                                      << QByteArray(
                                             "pbkdf2-sha1$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")
                                      << false;
        QTest::newRow("zero iterations") << "passwd"
                                         << QByteArray(
                                                "pbkdf2-sha256$0$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")
                                         << false;
        // The count still fits a 32-bit int, so parsing alone does not reject it. It has to be
        // refused before the derivation starts, since two thousand million rounds would stall the
        // run.
        QTest::newRow("absurd iterations")
            << "passwd" << QByteArray("pbkdf2-sha256$2000000000$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")
            << false;
        // These are the first 16 base64 characters of the right digest, 12 of its 32 bytes. A
        // comparison limited to the stored length would wrongly accept them.
        QTest::newRow("short digest") << "passwd" << QByteArray("pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHC") << false;
        // The asterisk is outside the base64 alphabet. Qt's default decoding skips such characters
        // silently, so noticing them takes a strict decode.
        QTest::newRow("bad base64") << "passwd"
                                    << QByteArray(
                                           "pbkdf2-sha256$1$c2F*dA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")
                                    << false;
        // The first four fields are the matching reference vector, so only a check on the number
        // of fields turns this row down.
        QTest::newRow("extra field") << "passwd"
                                     << QByteArray(
                                            "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=$x")
                                     << false;
    }
    void hashKnownForms()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, stored);
        QTEST(PasswordHash::verify(password, stored), "matches");
    }

    void constantTimeEqual_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("abc") << QByteArray("abc") << true;
        // A null and an empty array count as equal, as both have length zero.
        QTest::newRow("both empty") << QByteArray() << QByteArray("") << true;
        QTest::newRow("last byte") << QByteArray("abc") << QByteArray("abd") << false;
        QTest::newRow("first byte") << QByteArray("abc") << QByteArray("xbc") << false;
        QTest::newRow("prefix") << QByteArray("abc") << QByteArray("ab") << false;
        // The explicit length keeps the zero byte; without it the literal would end at once and
        // give an empty array. Both sides are then one byte long and differ in the top bit alone,
        // 0x80 against 0x00.
        QTest::newRow("high bit") << QByteArray("\x80") << QByteArray("\x00", 1) << false;
    }
    void constantTimeEqual()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QTEST(PasswordHash::constantTimeEqual(a, b), "equal");
    }

    // ---- lock state ----

    void managerLockUnlock()
    {
        // The spies must exist before the first call, since they record only what is emitted after
        // their creation.
        QSignalSpy modeSpy(&accessControlManager, &AccessControlManager::signal_manufacturerModeEnabled);
        QSignalSpy unlockSpy(&accessControlManager, &AccessControlManager::signal_unlock);
        accessControlManager.unlock(); // not locked: nothing
        QCOMPARE(unlockSpy.count(), 0);
        accessControlManager.lock();
        QVERIFY(accessControlManager.locked);
        QVERIFY(accessControlManager.manufacturerMode);
        QCOMPARE(modeSpy.count(), 1);
        // Unlocking ends the lock but leaves manufacturerMode on. That pair of values, unlocked
        // with the mode on, is the state in which tabs can be marked. A further unlock() emits
        // nothing.
        accessControlManager.unlock();
        QVERIFY(!accessControlManager.locked);
        QVERIFY(accessControlManager.manufacturerMode);
        QCOMPARE(unlockSpy.count(), 1);
        accessControlManager.unlock();
        QCOMPARE(unlockSpy.count(), 1);
    }

    void managerProtect()
    {
        QVERIFY(!accessControlManager.isProtected("dynoSettings_roller"));
        accessControlManager.protect("dynoSettings_roller");
        QVERIFY(accessControlManager.isProtected("dynoSettings_roller"));
        // A mark is the value 1 under "ACM/" plus the key. Unprotecting removes the entry instead
        // of writing 0, so contains() turns false as well.
        QCOMPARE(settings().value("ACM/dynoSettings_roller"), QVariant(1));
        QVERIFY(!accessControlManager.isProtected("dynoSettings_general"));
        accessControlManager.unprotect("dynoSettings_roller");
        QVERIFY(!accessControlManager.isProtected("dynoSettings_roller"));
        QVERIFY(!settings().contains("ACM/dynoSettings_roller"));
    }

    // ---- tab widget ----

    void tabsLockAndUnlock()
    {
        ACMTabWidget tabs;
        tabs.addProtectedTab(new QWidget, "Roller", "dynoSettings_roller");
        tabs.addProtectedTab(new QWidget, "General", "dynoSettings_general"); // never protected
        tabs.addTab(new QWidget, "Plain");
        QCOMPARE(tabs.widget(0)->property("acmKey").toString(), QStringLiteral("dynoSettings_roller"));
        QVERIFY(!tabs.widget(2)->property("acmKey").isValid());
        // This entry matches the title of the third tab, which has no acmKey property. The tab
        // must stay enabled, which shows that marks are looked up by key and not by title.
        settings().setValue("ACM/Plain", 1);
        accessControlManager.protect("dynoSettings_roller");

        accessControlManager.lock();
        QVERIFY(!tabs.isTabEnabled(0));
        QVERIFY(!tabs.tabIcon(0).isNull());
        QVERIFY(tabs.isTabEnabled(1));
        QVERIFY(tabs.tabIcon(1).isNull());
        QVERIFY(tabs.isTabEnabled(2));
        // While locked, the tab bar offers no custom menu, so marks cannot be changed from there.
        // Unlocking switches the policy, and the tab bar then emits customContextMenuRequested.
        QCOMPARE(tabs.tabBar()->contextMenuPolicy(), Qt::DefaultContextMenu);

        accessControlManager.unlock();
        QVERIFY(tabs.isTabEnabled(0));
        QVERIFY(!tabs.tabIcon(0).isNull()); // the mark stays visible
        QCOMPARE(tabs.tabBar()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void tabsContextMenu()
    {
        ACMTabWidget tabs;
        tabs.addProtectedTab(new QWidget, "Roller", "dynoSettings_roller");
        tabs.addTab(new QWidget, "Plain");
        tabs.resize(400, 300);
        tabs.show();
        // The window has to be on screen before tabRect() positions are used to open menus.
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        accessControlManager.lock();
        accessControlManager.unlock();

        QString chosen;
        // Scheduled before the slot is called, because the slot returns only after the menu has
        // closed; the chosen text is compared directly afterwards.
        chooseMenuEntry(&chosen);
        tabs.slot_tabContextMenu(tabs.tabBar()->tabRect(0).center());
        QCOMPARE(chosen, QStringLiteral("Protect"));
        QVERIFY(accessControlManager.isProtected("dynoSettings_roller"));
        QVERIFY(!tabs.tabIcon(0).isNull());
        QVERIFY(tabs.isTabEnabled(0)); // protecting while unlocked keeps it usable

        // Without clearing, a menu that never opened would leave the old "Protect" behind. The
        // single entry now reads "Unprotect", because the tab carries the mark.
        chosen.clear();
        chooseMenuEntry(&chosen);
        tabs.slot_tabContextMenu(tabs.tabBar()->tabRect(0).center());
        QCOMPARE(chosen, QStringLiteral("Unprotect"));
        QVERIFY(!accessControlManager.isProtected("dynoSettings_roller"));
        QVERIFY(tabs.tabIcon(0).isNull());

        // A second unlock must not connect the menu twice: one request, one menu.
        accessControlManager.lock();
        accessControlManager.unlock();
        QString first, second;
        // Two pickers wait for a single request. Either may get the menu, so the checks below
        // accept the text in first or in second.
        chooseMenuEntry(&first, 1000);
        chooseMenuEntry(&second, 1000);
        // Sent as a signal and not by calling the slot, since a doubled connection shows only when
        // the signal is emitted.
        emit tabs.tabBar()->customContextMenuRequested(tabs.tabBar()->tabRect(0).center());
        // Waits past the 1000 ms deadline, so the unused picker is gone before first and second
        // leave scope and before another menu could open.
        QTest::qWait(1100);
        QCOMPARE(QStringList({first, second}).count(QStringLiteral("Protect")), 1);
        // With a doubled connection the first menu would say "Protect" and the second "Unprotect".
        // The count above would still be 1, so this check and the mark below are what reveal it.
        QVERIFY(first.isEmpty() || second.isEmpty());
        QVERIFY(accessControlManager.isProtected("dynoSettings_roller"));

        // A page without a key and a point beside the tabs open no menu.
        tabs.slot_tabContextMenu(tabs.tabBar()->tabRect(1).center());
        tabs.slot_tabContextMenu(QPoint(-5, -5));
        QVERIFY(!QApplication::activePopupWidget());
        QTest::qWait(50);
    }

    // ---- protection page ----

    void pageInitialState()
    {
        // Building the page does not restore anything from the settings; restoreLockState() is a
        // separate call that the other tests make explicitly.
        AccessControlWidget page;
        QCOMPARE(page.triesLeft, 5);
        QCOMPARE(page.statusLabel->text(), QStringLiteral("Status: Disabled"));
        QVERIFY(page.enableButton->isEnabled());
        QVERIFY(!page.disableButton->isEnabled());
        QVERIFY(!page.unlockButton->isEnabled());
    }

    void restoreLockState_data()
    {
        // Either setting alone is enough to lock: a stored key or a "script" entry. With neither,
        // the page stays disabled even though a tab is marked.
        QTest::addColumn<bool>("script");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("locked");
        QTest::newRow("nothing stored") << false << false << false;
        QTest::newRow("password") << false << true << true;
        QTest::newRow("dyno model only") << true << false << true;
        QTest::newRow("both") << true << true << true;
    }
    void restoreLockState()
    {
        QFETCH(bool, script);
        QFETCH(bool, key);
        QFETCH(bool, locked);
        if (script)
            settings().setValue("script", "quellmax1");
        if (key)
            settings().setValue("ACM/key", QString::fromLatin1(PasswordHash::make("pw", 1000)));
        // The tabs must exist before restoreLockState(), which reaches them through the global
        // manager; the page holds no reference to them here.
        ACMTabWidget tabs;
        tabs.addProtectedTab(new QWidget, "Roller", "dynoSettings_roller");
        accessControlManager.protect("dynoSettings_roller");
        AccessControlWidget page;
        page.restoreLockState();
        QCOMPARE(accessControlManager.locked, locked);
        // A mark by itself does not disable a tab. It takes effect once the manager is locked.
        QCOMPARE(tabs.isTabEnabled(0), !locked);
        QCOMPARE(page.statusLabel->text(),
                 locked ? QStringLiteral("Status: Locked") : QStringLiteral("Status: Disabled"));
        QCOMPARE(page.enableButton->isEnabled(), !locked);
        QCOMPARE(page.disableButton->isEnabled(), locked);
        QCOMPARE(page.unlockButton->isEnabled(), locked);
    }

    void enableProtection_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new password") << "Secret1" << true;
        // Accepting an empty password and cancelling end alike: no key is stored, manufacturerMode
        // stays off and no message appears.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("cancelled") << QString() << false;
    }
    void enableProtection()
    {
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        ACMTabWidget tabs;
        tabs.addProtectedTab(new QWidget, "Roller", "dynoSettings_roller");
        AccessControlWidget page;
        // Must come before click(), which does not return until the password dialog is closed.
        answerPasswordDialog(answer);
        page.enableButton->click();
        QCOMPARE(settings().contains("ACM/key"), enabled);
        // Enabling does not lock at once. The user continues in the unlocked state with
        // manufacturerMode on, so the tab menu is available for choosing what to protect.
        QVERIFY(!accessControlManager.locked);
        QCOMPARE(accessControlManager.manufacturerMode, enabled);
        QCOMPARE(tabs.tabBar()->contextMenuPolicy(), enabled ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
        QCOMPARE(page.enableButton->isEnabled(), !enabled);
        QCOMPARE(page.disableButton->isEnabled(), enabled);
        QVERIFY(!page.unlockButton->isEnabled());
        if (enabled) {
            QCOMPARE(page.statusLabel->text(), QStringLiteral("Status: Enabled, unlocked"));
            QVERIFY(PasswordHash::verify(answer, storedKey()));
            QVERIFY(!storedKey().contains(answer.toLatin1()));
        }
        QVERIFY(messages.isEmpty());
    }

    // Each answer to the unlock prompt; null = cancel. Expected: unlocked at the
    // end, tries left, messages shown.
    void unlock_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("triesLeft");
        QTest::addColumn<QStringList>("shown");
        const QByteArray modern = PasswordHash::make("Secret1", 1000);
        const QByteArray legacy = PasswordHash::legacy("Secret1");
        QTest::newRow("right password") << modern << QStringList{"Secret1"} << true << 5 << QStringList{};
        QTest::newRow("other case fails")
            << modern << QStringList{"secret1"} << false << 4 << QStringList{"Invalid password"};
        // A good password does not refill the tries: one failure takes 5 to 4, and the count is
        // still 4 after unlocking.
        QTest::newRow("wrong then right")
            << modern << QStringList{"x", "Secret1"} << true << 4 << QStringList{"Invalid password"};
        QTest::newRow("cancelled") << modern << QStringList{QString()} << false << 5 << QStringList{};
        // Five failures bring the count from 5 to 0 and show five messages. The sixth answer is
        // the right password, yet it yields the "Exceeded" message, the lock stays and the count
        // does not drop below 0.
        QTest::newRow("five wrong, then no more tries")
            << modern << QStringList{"1", "2", "3", "4", "5", "Secret1"} << false << 0
            << (QStringList(5, "Invalid password") << "Exceeded number of password tries");
        QTest::newRow("legacy form") << legacy << QStringList{"Secret1"} << true << 5 << QStringList{};
        QTest::newRow("legacy form, other case")
            << legacy << QStringList{"SECRET1"} << false << 4 << QStringList{"Invalid password"};
        // Locked by the "script" entry with no key stored. "Secret1" fails and costs a try, 5 to
        // 4. The empty answer neither unlocks nor costs a try, and it shows no message.
        QTest::newRow("dyno model without password")
            << QByteArray() << QStringList{"Secret1", ""} << false << 4 << QStringList{"Invalid password"};
    }
    void unlock()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, answers);
        QFETCH(bool, unlocked);
        QFETCH(int, triesLeft);
        QFETCH(QStringList, shown);
        // Set in every row so that the page locks even where no key is stored.
        settings().setValue("script", "quellmax1");
        // An empty form leaves the key absent instead of storing an empty value.
        if (!stored.isEmpty())
            settings().setValue("ACM/key", QString::fromLatin1(stored));
        AccessControlWidget page;
        page.restoreLockState();
        QVERIFY(accessControlManager.locked);
        for (const QString& answer : answers) {
            answerInput(answer);
            page.unlockButton->click();
        }
        QCOMPARE(!accessControlManager.locked, unlocked);
        QCOMPARE(page.triesLeft, triesLeft);
        QCOMPARE(messages, shown);
        QCOMPARE(page.statusLabel->text(),
                 unlocked ? QStringLiteral("Status: Enabled, unlocked") : QStringLiteral("Status: Locked"));
        QCOMPARE(page.unlockButton->isEnabled(), !unlocked);
        if (PasswordHash::isLegacy(stored)) {
            // Replaced by the salted form after a good unlock, untouched otherwise.
            QCOMPARE(PasswordHash::isLegacy(storedKey()), !unlocked);
            // The same password must verify whether the legacy form was replaced or kept.
            QVERIFY(PasswordHash::verify("Secret1", storedKey()));
        }
    }

    void passwordPromptIsHidden()
    {
        settings().setValue("ACM/key", QString::fromLatin1(PasswordHash::make("pw", 1000)));
        AccessControlWidget page;
        page.restoreLockState();
        QString title;
        // Starts as Normal so that the check below passes only if the helper really read Password
        // from the prompt.
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        answerInput(QString(), &title, &echo);
        QVERIFY(!page.askPassword());
        QCOMPARE(title, QStringLiteral("Enter password"));
        QCOMPARE(echo, QLineEdit::Password);
    }

    void disableAndEnableAgain()
    {
        settings().setValue("ACM/key", QString::fromLatin1(PasswordHash::make("Secret1", 1000)));
        accessControlManager.protect("dynoSettings_roller");
        AccessControlWidget page;
        page.restoreLockState();

        // Disabling asks for the password too. A wrong one leaves both the key and the lock in
        // place.
        answerInput("wrong");
        page.disableButton->click();
        QVERIFY(settings().contains("ACM/key"));
        QVERIFY(accessControlManager.locked);

        answerInput("Secret1");
        page.disableButton->click();
        QVERIFY(!settings().contains("ACM/key"));
        QVERIFY(!accessControlManager.locked);
        QVERIFY(accessControlManager.isProtected("dynoSettings_roller")); // marks stay
        QCOMPARE(page.statusLabel->text(), QStringLiteral("Status: Disabled"));
        QVERIFY(page.enableButton->isEnabled());
        QVERIFY(!page.disableButton->isEnabled());
        QVERIFY(!page.unlockButton->isEnabled());

        // After disabling, a different password can be set without giving the old one, because the
        // key is gone.
        answerPasswordDialog("Other2");
        page.enableButton->click();
        QVERIFY(PasswordHash::verify("Other2", storedKey()));
        QCOMPARE(page.statusLabel->text(), QStringLiteral("Status: Enabled, unlocked"));
    }

    void servicePinFormula()
    {
        // The PIN is the base minus (month times multiplier plus day); the year plays no part.
        // With a multiplier above zero, December 31 gives the lowest value and January 1 the
        // highest, so the next two checks bound the default PINs to 0 through 9999.
        QCOMPARE(AccessControlWidget::servicePin(QDate(2026, 3, 7)),
                 qint64(AccessControlWidget::defaultPinBase - (3 * AccessControlWidget::defaultPinMultiplier + 7)));
        QVERIFY(AccessControlWidget::servicePin(QDate(2026, 12, 31)) >= 0);
        QVERIFY(AccessControlWidget::servicePin(QDate(2026, 1, 1)) <= 9999);
        settings().setValue(AccessControlWidget::pinBaseKey, 5000);
        settings().setValue(AccessControlWidget::pinMultiplierKey, 10);
        // March 7 gives 3 * 10 + 7 = 37, so the PIN is 5000 - 37 = 4963.
        QCOMPARE(AccessControlWidget::servicePin(QDate(2026, 3, 7)), qint64(5000 - 37));

        // Values at the ends of int from the settings file do not overflow.
        const qint64 big = std::numeric_limits<int>::max();
        // Held as qint64 so that the expected values are computed in 64 bits as well. The first
        // case is -2147483648 - (12 * 2147483647 + 31) = -27917287443, far below the int range.
        const qint64 small = std::numeric_limits<int>::min();
        settings().setValue(AccessControlWidget::pinBaseKey, int(small));
        settings().setValue(AccessControlWidget::pinMultiplierKey, int(big));
        QCOMPARE(AccessControlWidget::servicePin(QDate(2026, 12, 31)), small - (12 * big + 31));
        settings().setValue(AccessControlWidget::pinBaseKey, int(big));
        settings().setValue(AccessControlWidget::pinMultiplierKey, int(small));
        QCOMPARE(AccessControlWidget::servicePin(QDate(2026, 12, 31)), big - (12 * small + 31));
    }

    void servicePinUnlock_data()
    {
        QTest::addColumn<QStringList>("answers"); // "PIN" stands for today's PIN
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("triesLeft");
        QTest::addColumn<int>("messages");
        QTest::newRow("right PIN") << QStringList{"PIN"} << true << 5 << 0;
        QTest::newRow("wrong PIN counts") << QStringList{"1"} << false << 4 << 1;
        // Text that is no number is treated as a wrong PIN and costs a try, unlike cancelling.
        QTest::newRow("not a number counts") << QStringList{"abc"} << false << 4 << 1;
        QTest::newRow("cancelled") << QStringList{QString()} << false << 5 << 0;
        // Five wrong PINs give five messages, and the sixth attempt adds one more although its PIN
        // is right.
        QTest::newRow("no tries left") << QStringList{"1", "1", "1", "1", "1", "PIN"} << false << 0 << 6;
    }
    void servicePinUnlock()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, unlocked);
        QFETCH(int, triesLeft);
        settings().setValue("script", "quellmax1");
        AccessControlWidget page;
        page.restoreLockState();
        QString title;
        for (const QString& answer : answers) {
            // The placeholder is replaced at run time, since the PIN depends on the current date.
            answerInput(answer == "PIN" ? QString::number(AccessControlWidget::servicePin(QDate::currentDate()))
                                        : answer,
                        &title);
            page.unlockWithServicePin();
        }
        QCOMPARE(title, QStringLiteral("Enter PIN"));
        QCOMPARE(!accessControlManager.locked, unlocked);
        QCOMPARE(page.triesLeft, triesLeft);
        // QTEST reads the column by name. Fetching it with QFETCH would declare a local variable
        // that hides the messages member.
        QTEST(int(messages.size()), "messages");
        QCOMPARE(page.unlockButton->isEnabled(), !unlocked);
    }

    // ---- password dialog ----

    void passwordDialog()
    {
        bool hiddenAtStart = false, shownWhenChecked = false, hiddenAgain = false;
        // The results are kept in flags and checked after the dialog has closed. A failing QVERIFY
        // inside the lambda would return from the lambda only, leaving the dialog open and the
        // test running.
        whenShown([] { return qobject_cast<PasswordDialog*>(QApplication::activeModalWidget()); },
                  [&](QWidget* w) {
                      auto* edit = w->findChild<QLineEdit*>();
                      auto* show = w->findChild<QCheckBox*>();
                      hiddenAtStart = edit->echoMode() == QLineEdit::Password;
                      show->setChecked(true);
                      shownWhenChecked = edit->echoMode() == QLineEdit::Normal;
                      show->setChecked(false);
                      hiddenAgain = edit->echoMode() == QLineEdit::Password;
                      edit->setText("typed");
                      static_cast<QDialog*>(w)->accept();
                  });
        // The constructor itself runs the dialog and returns once it is closed, so the action has
        // to be scheduled before this line, and result() and password() are final right after it.
        PasswordDialog dialog(nullptr, "Title", "Label");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.password(), QStringLiteral("typed"));
        QVERIFY(dialog.findChild<QLabel*>()->text() == QStringLiteral("Label"));
        QVERIFY(hiddenAtStart);
        QVERIFY(shownWhenChecked);
        QVERIFY(hiddenAgain);

        answerPasswordDialog(QString());
        PasswordDialog cancelled(nullptr, "Title", "Label");
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }
};

// The class has Q_OBJECT but is declared in a source file, so the generated moc code is included
// at the end, where the class is complete.
VARNIX_TEST_MAIN(TestAccess)
#include "tst_access.moc"
