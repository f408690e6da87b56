/*
 * Tests the mail controls in the toolbar of PrintDialog together with the OnlineServices page that
 * holds the mail settings and does the sending. The page, the printer and the temporary home are
 * made once and shared, while each test builds its own preview. init() restores the mail settings
 * before each run, so a test may change them freely. Two tests check the controls without sending;
 * the other two send through the dialog to local servers and follow the outcome through the page's
 * stage and the captured messages.
 */
#include "MailTestServer.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/binding/FilePasswordStore.h"
#include "lib/MessageCapture.h"
#include "reports/OnlineServices.h"
#include "reports/PrintDialog.h"
#include "widgets/buttons/LineEditWithHistory.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

class TestMailPreview : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The previews are not handed this page, yet their messages go through it: its stage() changes
    // when a dialog sends. It must therefore exist before a preview is used.
    std::unique_ptr<OnlineServices> page;
    // Each preview gets it as a bare pointer, so it has to outlive the dialogs.
    std::unique_ptr<QPrinter> printer;

    void configure(const QString& server, int port)
    {
        // The fields are found by object name and used without a check, so renaming one in the
        // page means renaming it here.
        page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_serverName"))->setText(server);
        page->findChild<QSpinBox*>(QStringLiteral("spinBox_mail_port"))->setValue(port);
        // Index 0 is the connection without encryption; tst_mailsender.cpp uses 1 for TLS and 2
        // for STARTTLS.
        page->findChild<QComboBox*>(QStringLiteral("comboBox_mail_security"))->setCurrentIndex(0);
        page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_userName"))->setText(QStringLiteral("tester"));
        page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_password"))->setText(QStringLiteral("secret"));
    }
    std::unique_ptr<PrintDialog> preview()
    {
        // No report source is set, so there is no run to supply a customer address or a file name.
        auto dialog = std::make_unique<PrintDialog>(printer.get());
        dialog->appendHtml(QStringLiteral("<p>Report for mail</p>"));
        dialog->flushHtml();
        return dialog;
    }
    static LineEditWithHistory* customerField(PrintDialog& dialog)
    {
        // Null when the toolbar was built without mail controls, so toolbarControls() asks for it
        // only in the configured row.
        return dialog.findChild<LineEditWithHistory*>(QStringLiteral("customerEmailHistory"));
    }

private slots:
    void initTestCase()
    {
        // The order counts: the home comes before the settings are first used, and the password
        // store is in place before the page is built. cleanupTestCase() takes them down in
        // reverse.
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance().setPasswordStore(new FilePasswordStore(MySettings::instance().settingsDir.path()));
        page = std::make_unique<OnlineServices>();
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageSize(QPageSize(QPageSize::A4));
    }
    void cleanupTestCase()
    {
        page.reset();
        MySettings::destroyInstance();
        home.reset();
    }
    // Qt Test calls this before each data row too, so the password that one row of
    // toolbarControls() clears is back for the next test. Port 25 is never contacted: the tests
    // that send set a port of their own.
    void init() { configure(QStringLiteral("127.0.0.1"), 25); }

    void toolbarControls_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("mail configured") << true;
        QTest::newRow("no password") << false;
    }

    void toolbarControls()
    {
        QFETCH(bool, configured);
        // Cleared before the preview is built, since the test looks at the toolbar as the dialog
        // first makes it. Server, port and user name stay set: a missing password alone must keep
        // the mail controls away.
        if (!configured)
            page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_password"))->clear();
        auto dialog = preview();
        auto* toolbar = dialog->findChild<QToolBar*>();
        QVERIFY(toolbar);
        QStringList added;
        bool afterImage = false;
        // Turns the toolbar into a list of strings, starting with the image button itself; what
        // stands before it is not this test's concern.
        for (QAction* action : toolbar->actions()) {
            QWidget* w = toolbar->widgetForAction(action);
            if (w && w->objectName() == QLatin1String("saveAsImageButton"))
                afterImage = true;
            if (!afterImage)
                continue;
            // Asked before the widget types, because a toolbar has a widget for a separator as
            // well and it would otherwise be listed by its object name.
            if (action->isSeparator())
                added << "|";
            else if (auto* button = qobject_cast<QPushButton*>(w))
                added << button->text() + (button->isEnabled() ? "" : " (off)")
                        + (button->focusPolicy() == Qt::NoFocus ? "" : " (focus)");
            else if (auto* label = qobject_cast<QLabel*>(w))
                added << label->text();
            else if (w)
                added << w->objectName();
        }
        // The customer button is off because the address field is empty, while mail to yourself
        // needs no address there. Without a password the list ends at the image button.
        const QStringList expected = configured
            ? QStringList{"saveAsImageButton", "|", "Customer email", "customerEmailHistory", "Email to customer (off)",
                          "Email to yourself"}
            : QStringList{"saveAsImageButton"};
        QCOMPARE(added, expected);
        if (configured) {
            QCOMPARE(customerField(*dialog)->minimumWidth(), 100);
            // No run: the field starts empty, the files have their plain names.
            QVERIFY(customerField(*dialog)->text().isEmpty());
            QCOMPARE(dialog->pdfFileName(), QString("Varnix-report.pdf"));
            QCOMPARE(dialog->defaultImageName(), QString("report.png"));
        }
    }

    void addressCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two-letter top-level domain") << "kunde@werkstatt.de" << true;
        QTest::newRow("two, comma and blank") << "a@example.com, b.c-d@mail.example.org" << true;
        QTest::newRow("blank before comma, trailing blank") << "a@example.com , b@example.org " << true;
        QTest::newRow("upper case") << "A.B@EXAMPLE.COM" << true;
        QTest::newRow("one-letter top-level domain") << "a@example.c" << false;
        QTest::newRow("ends in a comma") << "a@example.com," << false;
        QTest::newRow("leading blank") << " a@example.com" << false;
        QTest::newRow("no at sign") << "example.com" << false;
        QTest::newRow("empty") << "" << false;
    }

    void addressCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(PrintDialog::isValidAddressList(text), accepted);
        auto dialog = preview();
        // Starts from an accepted address, so that a rejected row has to switch the button off
        // again. It also makes the empty row a real change of text; setting "" in an empty field
        // would signal nothing.
        customerField(*dialog)->setText(QStringLiteral("x@example.com"));
        customerField(*dialog)->setText(text);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("emailCustomerButton"))->isEnabled(), accepted);
    }

    void customerHistory()
    {
        // Nothing answers: the first message waits, the others meet a busy sender.
        BareSmtpListener listener(QHostAddress::LocalHost, BareSmtpListener::Silent);
        configure(QStringLiteral("127.0.0.1"), listener.port());
        // Set up before the first send, so that the count below covers each box of this test.
        MessageCapture capture;
        {
            auto dialog = preview();
            LineEditWithHistory* field = customerField(*dialog);
            // The repeated address moves to the front instead of appearing twice: one, two, one
            // gives the history one, two.
            for (const char* address : {"one@example.com", "two@example.com", "one@example.com"}) {
                field->setText(QString::fromLatin1(address));
                dialog->slot_sendEmailCustomer();
            }
            QCOMPARE(field->history(), QStringList({"one@example.com", "two@example.com"}));
            QCOMPARE(page->stage(), 1);
            // Three sends, two boxes: the first message is still waiting for the server's greeting
            // and has no outcome yet. The refused sends enter the history all the same.
            QCOMPARE(capture.count(), 2);
            QCOMPARE(capture.lastText(), QString("Mail system busy. Another message sending in progress."));
            // Two addresses are there already, so ten more would make twelve. The list keeps ten,
            // newest first, and the two old ones drop out.
            for (int n = 1; n <= 10; ++n) {
                field->setText(QStringLiteral("c%1@example.com").arg(n));
                dialog->slot_sendEmailCustomer();
            }
            QCOMPARE(field->history().size(), 10);
            QCOMPARE(field->history().first(), QString("c10@example.com"));
            QCOMPARE(field->history().last(), QString("c1@example.com"));
        }
        // Called by hand instead of waiting for the timer: the page is shared, and a message left
        // pending would make it answer "busy" to the next test.
        page->slot_mailTimeout();
        // The history outlives the preview, the text does not.
        auto again = preview();
        QCOMPARE(customerField(*again)->history().first(), QString("c10@example.com"));
        QVERIFY(customerField(*again)->text().isEmpty());
    }

    void emailToYourself()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SOURCE_DIR"))
            QSKIP("VARNIX_SOURCE_DIR not set; run through ctest");
        if (MailTestServer::python().isEmpty())
            VARNIX_MISSING_TOOL("python3-aiosmtpd missing; run scripts/install-deps.sh");
        MailTestServer server;
        QVERIFY(server.start(QStringLiteral("plain")));
        configure(QStringLiteral("127.0.0.1"), server.port());
        page->findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_yourEmail"))->setText("me@example.org");
        MessageCapture capture;
        auto dialog = preview();
        dialog->findChild<QPushButton*>(QStringLiteral("emailYourselfButton"))->click();
        // The stage goes back to 0 after a failure too, so it is the text compared next that tells
        // success.
        QTRY_COMPARE_WITH_TIMEOUT(page->stage(), 0, 20000);
        QCOMPARE(capture.lastText(), QString("Email successfully sent"));
        // Polled separately, because the sender being done does not mean that the server's record
        // of the message can be read yet.
        QTRY_VERIFY_WITH_TIMEOUT(!server.message(1).isEmpty(), 5000);
        QCOMPARE(server.message(1)["envelope_to"].toArray().toVariantList(), QVariantList{"me@example.org"});
        // The sender is the configured user name; the address entered as your own is used as the
        // recipient.
        QCOMPARE(server.message(1)["from"].toString(), QString("tester"));
        QCOMPARE(server.message(1)["attachments"].toArray().first()["name"].toString(), QString("Varnix-report.pdf"));
    }
};

VARNIX_TEST_MAIN(TestMailPreview)
#include "tst_mailpreview.moc"
