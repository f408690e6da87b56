/*
 * Drives the OnlineServices page through its widgets: defaults and row order, when mail counts as
 * configured, what is kept in the settings and what must not be, inserting a template item through
 * three dialogs, and a cancelled test email. init() and cleanup() give each test function, and
 * each of its data rows, a new temporary home and a new MySettings, so nothing saved leaks from
 * one to the next. Within a test, restart() stands for closing and reopening the program: the
 * settings object is made anew while the home stays. Tests of saved values therefore end the first
 * page, restart and look at a second one.
 */
#include "ModalAnswerer.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/binding/FilePasswordStore.h"
#include "lib/MessageCapture.h"
#include "reports/OnlineServices.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

class TestOnlineServices : public QObject
{
    Q_OBJECT

private:
    // Made before the settings object and removed after it, in init() and cleanup().
    std::unique_ptr<TestUtil::TemporaryHome> home;

    // The tests reach the settings through here, so that a new instance has its file password
    // store before a page is made. The store is looked for among the children of the settings
    // object, so repeated calls keep the first one.
    static MySettings& store()
    {
        MySettings& s = MySettings::instance();
        if (!s.findChild<FilePasswordStore*>())
            s.setPasswordStore(new FilePasswordStore(s.settingsDir.absolutePath()));
        return s;
    }
    // Drops what the settings hold in memory; afterwards values can come only from the files. The
    // tests let their page go out of scope before calling this.
    static void restart()
    {
        MySettings::destroyInstance();
        store();
    }
    // Finds a widget by type and object name, and gives null if either does not match. Renaming a
    // widget of the page means changing the names used here.
    template<typename T> static T* field(OnlineServices& page, const char* name)
    {
        return page.findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        // The home comes first, so that the new settings object finds its directory there.
        home = std::make_unique<TestUtil::TemporaryHome>();
        restart();
    }
    void cleanup()
    {
        // The reverse of init(): whatever the settings still write while being destroyed goes to a
        // directory that exists.
        MySettings::destroyInstance();
        home.reset();
    }

    void defaultsAndLayout()
    {
        OnlineServices page;
        QCOMPARE(OnlineServices::instance(), &page);
        auto* port = field<QSpinBox>(page, "spinBox_mail_port");
        QVERIFY(port);
        // The default port and the default security belong together: 465 is the port the tool tip
        // gives for SSL.
        QCOMPARE(port->value(), 465);
        QCOMPARE(port->maximum(), 65535);
        QCOMPARE(port->toolTip(), QString("Typical ports:\nPlain: 25\nSecure (SSL): 465\nSecure (STARTTLS): 587"));
        auto* security = field<QComboBox>(page, "comboBox_mail_security");
        QCOMPARE(security->currentText(), QString("SSL/TLS"));
        QCOMPARE(security->count(), 3);
        QCOMPARE(field<QLineEdit>(page, "lineEdit_mail_title")->text(),
                 QString("YourCompany - test report for ${project_info 0 customerName}"));
        QCOMPARE(field<QLineEdit>(page, "lineEdit_mail_password")->echoMode(), QLineEdit::Password);
        const QString body = field<QPlainTextEdit>(page, "textEdit_mail_template")->toPlainText();
        QVERIFY(body.contains("Dear ${project_info 0 customerName},"));
        QVERIFY(body.contains("<td>Gearbox</td><td>${project_info 0 gearboxType}</td>"));

        // The rows of the "Email" group in their order.
        auto* group = page.findChild<QGroupBox*>();
        QVERIFY(group);
        QCOMPARE(group->title(), QString("Email"));
        auto* form = qobject_cast<QFormLayout*>(group->layout());
        QVERIFY(form);
        // Turns each row of the form into one string: a label and field give the label's text, a
        // button across the row gives "[text]", a label across it "(text)" or "(text centred)",
        // and another widget its object name.
        QStringList rows;
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* spanning = form->itemAt(row, QFormLayout::SpanningRole);
            // A row that spans both columns has no label item, and a row with a label has no
            // spanning item. Asking for the label first keeps the null spanning item from being
            // used.
            if (label)
                rows << qobject_cast<QLabel*>(label->widget())->text();
            else if (auto* button = qobject_cast<QPushButton*>(spanning->widget()))
                rows << "[" + button->text() + "]";
            else if (auto* text = qobject_cast<QLabel*>(spanning->widget()))
                rows << "(" + text->text() + (text->alignment() & Qt::AlignHCenter ? " centred)" : ")");
            else
                rows << spanning->widget()->objectName();
        }
        // The list is compared in order and in full, so a row added to the page or moved has to be
        // changed here too.
        QCOMPARE(
            rows,
            QStringList({"Server name", "Port", "Security", "Username", "Password", "[Test email]", "Your email",
                         "Title template", "(Email template centred)", "[Insert item]", "textEdit_mail_template"}));
    }

    // One row has all three values, and each of the others leaves out a different one, so that
    // each proves to be needed by itself.
    void mailConfigured_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("configured");
        QTest::newRow("all three") << "mail.example.com"
                                   << "me"
                                   << "pw" << true;
        QTest::newRow("no server") << ""
                                   << "me"
                                   << "pw" << false;
        QTest::newRow("no user") << "mail.example.com"
                                 << ""
                                 << "pw" << false;
        QTest::newRow("no password") << "mail.example.com"
                                     << "me"
                                     << "" << false;
    }

    void mailConfigured()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, configured);
        OnlineServices page;
        // Holds for the row after "all three" as well, because init() ran in between and the saved
        // fields are gone with the old home.
        QVERIFY(!page.isMailConfigured());
        field<QLineEdit>(page, "lineEdit_mail_serverName")->setText(server);
        field<QLineEdit>(page, "lineEdit_mail_userName")->setText(user);
        field<QLineEdit>(page, "lineEdit_mail_password")->setText(password);
        // Port and security play no part.
        field<QSpinBox>(page, "spinBox_mail_port")->setValue(0);
        field<QComboBox>(page, "comboBox_mail_security")->setCurrentIndex(0);
        QCOMPARE(page.isMailConfigured(), configured);
    }

    void fieldsKeptPasswordNotInSettings()
    {
        {
            // The page ends with this block, so that whatever it saves when edited or destroyed is
            // done before the file is read.
            OnlineServices page;
            field<QLineEdit>(page, "lineEdit_mail_serverName")->setText("smtp.example.com");
            field<QSpinBox>(page, "spinBox_mail_port")->setValue(587);
            field<QComboBox>(page, "comboBox_mail_security")->setCurrentIndex(2);
            field<QLineEdit>(page, "lineEdit_mail_password")->setText("s3cret-pw");
        }
        // Settings may hold changes in memory for a while; this writes them out before the file is
        // opened.
        store().sync();
        QFile ini(store().fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // Shows that the page's fields did reach the file. Without it, the two checks for absence
        // would also pass on an empty file.
        QVERIFY(text.contains("smtp.example.com"));
        QVERIFY(!text.contains("s3cret"));
        // Base64 is the form legacyPasswordMoved() finds in older settings, so the password must
        // not appear in that form either.
        QVERIFY(!text.contains(QByteArray("s3cret-pw").toBase64()));
        restart();
        OnlineServices again;
        QCOMPARE(field<QSpinBox>(again, "spinBox_mail_port")->value(), 587);
        QCOMPARE(field<QComboBox>(again, "comboBox_mail_security")->currentIndex(), 2);
        // The settings file was just shown not to hold the password, so it comes back by way of
        // the password store.
        QCOMPARE(field<QLineEdit>(again, "lineEdit_mail_password")->text(), QString("s3cret-pw"));
    }

    // A password kept as Base64 in the settings is shown decoded by the page, taken out of the
    // settings and still there after a restart.
    void legacyPasswordMoved()
    {
        const QString key = QStringLiteral("UserSetting/lineEdit_mail_password");
        store().setValue(key, QString::fromLatin1(QByteArray("altes Kennwort").toBase64()));
        // Puts the old entry into the file before the page is made, as an earlier run of the
        // program would have left it.
        store().sync();
        {
            OnlineServices page;
            QCOMPARE(field<QLineEdit>(page, "lineEdit_mail_password")->text(), QString("altes Kennwort"));
        }
        // The removal must reach the file too: contains() asks the settings object, while the
        // check below reads the bytes on disk.
        store().sync();
        QVERIFY(!store().contains(key));
        QFile ini(store().fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(QByteArray("altes Kennwort").toBase64()));
        restart();
        // The old key is gone by now, so this page can get the password only from the store it was
        // moved to.
        OnlineServices again;
        QCOMPARE(field<QLineEdit>(again, "lineEdit_mail_password")->text(), QString("altes Kennwort"));
    }

    // The third column is the window title expected of the dialog that offers the keys.
    void insertItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("propertyTitle");
        QTest::newRow("run field") << "run_info"
                                   << "name"
                                   << "Run property";
        QTest::newRow("project field") << "project_info"
                                       << "brand"
                                       << "Project property";
    }

    void insertItem()
    {
        QFETCH(QString, item);
        QFETCH(QString, key);
        QFETCH(QString, propertyTitle);
        OnlineServices page;
        auto* body = field<QPlainTextEdit>(page, "textEdit_mail_template");
        body->setPlainText("<p>|</p>");
        QTextCursor cursor = body->textCursor();
        // Position 4 lies between "|" and "</p>", so the test sees that the item goes in at the
        // cursor and not at the end.
        cursor.setPosition(4);
        // textCursor() returns a copy; moving it has no effect on the editor until it is set back.
        body->setTextCursor(cursor);
        QString title;
        QStringList offered;
        // The answers are queued before the slot runs, because it does not return until its
        // dialogs are closed. They are used in order: the kind of item, the run number, the key.
        ModalAnswerer answerer({[&](QWidget* w) {
                                    auto* input = qobject_cast<QInputDialog*>(w);
                                    input->setTextValue(item);
                                    input->accept();
                                },
                                [](QWidget* w) {
                                    auto* input = qobject_cast<QInputDialog*>(w);
                                    QCOMPARE(input->labelText(), QString("Run number in table (starts from 0)"));
                                    input->setIntValue(2);
                                    input->accept();
                                },
                                [&](QWidget* w) {
                                    auto* input = qobject_cast<QInputDialog*>(w);
                                    title = input->windowTitle();
                                    // Title and choices are only noted here and compared after the
                                    // slot has returned.
                                    offered = input->comboBoxItems();
                                    input->setTextValue(key);
                                    input->accept();
                                }});
        page.slot_insertItem();
        // All three dialogs came up; otherwise the title and the choices below would be empty.
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(title, propertyTitle);
        QVERIFY(offered.contains(key));
        // For the first row this is "<p>|${run_info 2 name}</p>", with the 2 from the second
        // dialog.
        QCOMPARE(body->toPlainText(), QStringLiteral("<p>|${%1 2 %2}</p>").arg(item, key));
    }

    void cancelledTestEmailSendsNothing()
    {
        OnlineServices page;
        // The local machine is named as the server, so that an attempt to send would not leave it.
        // No password is set, and the recipient is still asked for.
        field<QLineEdit>(page, "lineEdit_mail_serverName")->setText("127.0.0.1");
        field<QLineEdit>(page, "lineEdit_mail_userName")->setText("me@example.com");
        QString proposed;
        ModalAnswerer answerer({[&](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            // The user name is offered as the recipient; it is read before the dialog is rejected.
            proposed = input->textValue();
            input->reject();
        }});
        MessageCapture capture;
        page.slot_testEmail();
        QCOMPARE(proposed, QString("me@example.com"));
        QCOMPARE(page.stage(), 0);
        // Cancelling is not an error, so no message box may appear.
        QCOMPARE(capture.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestOnlineServices)
#include "tst_onlineservices.moc"
