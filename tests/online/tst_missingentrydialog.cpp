/*
 * Submits the "Report Missing Entry" form and checks the posted line, the box for each kind of
 * answer and when the button is enabled. The dialog runs its event loop inside its constructor, so
 * runDialog starts a poll timer first, hands the open dialog to the test's callback and then
 * rejects it to let the constructor return. Each test sets the rule for /missing.php before the
 * dialog opens, since server and host setting are shared by the whole class.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "HttpsTestServer.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "online/HttpsFetcher.h"
#include "online/MissingEntryDialog.h"
#include "online/VehicleDatabaseSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// "Report Missing Entry" posting its form to a local https server.
class TestMissingEntryDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    HttpsTestServer server;

    // Runs the dialog with the texts; `act` gets it once it shows, then it is closed.
    void runDialog(const std::function<void(MissingEntryDialog*)>& act, const QStringList& texts)
    {
        // The callback spins the event loop while it waits for the answer, so the timer fires
        // again during it; this flag keeps the callback from being entered a second time.
        bool done = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<MissingEntryDialog*>(QApplication::activeModalWidget());
            if (done || !dialog)
                return;
            done = true;
            act(dialog);
            // A failed check inside the callback returns only from the callback, so this line is
            // still reached and the constructor does not block for good.
            dialog->reject();
        });
        poll.start();
        // value() gives an empty string past the end of the list, so {"-"} fills the first field
        // and leaves the other five texts empty.
        MissingEntryDialog dialog(texts.value(0), texts.value(1), texts.value(2), texts.value(3), texts.value(4),
                                  texts.value(5));
        QVERIFY(done);
    }

    // Callers index this list: 0 is the vehicle type and 6, the last, the comment.
    static QList<QLineEdit*> edits(MissingEntryDialog* dialog) { return dialog->findChildren<QLineEdit*>(); }
    static QPushButton* submit(MissingEntryDialog* dialog) { return dialog->findChild<QPushButton*>(); }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
        // An empty result means the server runs; a text starting with "skip: " goes to the
        // missing-tool macro, and any other text fails the setup.
        const QString failure = server.start();
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HttpsFetcher::setExtraCaCertificates(server.ca());
        QString host = server.root().mid(int(strlen("https://")));
        host.chop(1);
        MySettings::instance().setValue(VehicleDatabaseSettings::hostKey(), host);
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
    }

    void formIsPostedInOrder()
    {
        QVERIFY(server.setRule("/missing.php", 200, 0, "{\"success\": true}"));
        MessageCapture boxes;
        QString title;
        int width = 0;
        runDialog(
            [&](MissingEntryDialog* dialog) {
                title = dialog->windowTitle();
                width = dialog->width();
                const QList<QLineEdit*> fields = edits(dialog);
                // Six fields for the constructor's texts and one for the comment.
                QCOMPARE(fields.size(), 7);
                QCOMPARE(fields.at(0)->text(), QStringLiteral("Car"));
                // Unescaped, "+", "&" and "=" would change how the form is split and read, so the
                // comment carries all three.
                QTest::keyClicks(fields.at(6), QStringLiteral("Turbine + compressor & a=b"));
                submit(dialog)->click();
                // Waits for the answer's box; otherwise runDialog would reject the dialog while
                // the request is still running.
                QTRY_COMPARE(boxes.count(), 1);
            },
            {"Car", "C++", "\xC3\x84rger", "[2010 - ] II", "", "1.6 (150 PS)"});
        QCOMPARE(title, QStringLiteral("Report Missing Entry"));
        QCOMPARE(width, 500);
        QCOMPARE(boxes.messages().first().kind, MessageKind::Info);
        QCOMPARE(boxes.lastText(), QStringLiteral("Your data was submitted successfully.\nThank you :)"));
        const QString posted = server.requests().last();
        // The log entry joins method, address, content type and body. The empty series is still
        // sent as "series=", "C++" becomes C%2B%2B, the two UTF-8 bytes of the umlaut become
        // %C3%84, and a space becomes %20 rather than "+".
        QCOMPARE(posted,
                 QStringLiteral("POST /missing.php?action=insert application/x-www-form-urlencoded "
                                "vehicleType=Car&make=C%2B%2B&model=%C3%84rger&generation=%5B2010%20-%20%5D%20II"
                                "&series=&trim=1.6%20%28150%20PS%29"
                                "&comment=Turbine%20%2B%20compressor%20%26%20a%3Db"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("info");
        QTest::addColumn<QString>("message"); // the box's text, or its start for network errors

        QTest::newRow("success") << 200 << "{\"success\": true}" << true
                                 << "Your data was submitted successfully.\nThank you :)";
        QTest::newRow("backend error") << 200 << "{\"success\": false, \"error\": \"duplicate\"}" << false
                                       << "Server backend error: duplicate";
        // An error that is no string adds nothing after the prefix; the number 5 is not shown.
        QTest::newRow("error not a string") << 200 << "{\"error\": 5}" << false << "Server backend error: ";
        // Only the boolean true counts as success, so the number 1 ends as a backend error without
        // a text.
        QTest::newRow("success not a boolean") << 200 << "{\"success\": 1}" << false << "Server backend error: ";
        QTest::newRow("plain text") << 200 << "<html>oops</html>" << false
                                    << "Invalid JSON from server: <html>oops</html>";
        QTest::newRow("JSON but no object") << 200 << "[true]" << false << "Invalid JSON from server: [true]";
        // The status decides before the body: a 500 stays a network error though its body reports
        // success.
        QTest::newRow("server error status") << 500 << "{\"success\": true}" << false << "Network error: ";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, info);
        QFETCH(QString, message);
        QVERIFY(server.setRule("/missing.php", status, 0, body));
        MessageCapture boxes;
        runDialog(
            [&](MissingEntryDialog* dialog) {
                submit(dialog)->click();
                QTRY_COMPARE(boxes.count(), 1);
            },
            {"-"});
        QCOMPARE(boxes.messages().first().kind, info ? MessageKind::Info : MessageKind::Error);
        // The status check matters: the rows with a bad "error" or "success" value also end in ":
        // ", but their text must match exactly, while the 500 row only fixes the start and needs
        // some reason after it.
        if (message.endsWith(QLatin1String(": ")) && status != 200) {
            QVERIFY2(boxes.lastText().startsWith(message), qPrintable(boxes.lastText()));
            QVERIFY(boxes.lastText().size() > message.size());
        } else {
            QCOMPARE(boxes.lastText(), message);
        }
    }

    void submitWaitsForAChange()
    {
        QVERIFY(server.setRule("/missing.php", 200, 0, "{\"success\": true}"));
        MessageCapture boxes;
        runDialog(
            [&](MissingEntryDialog* dialog) {
                QPushButton* button = submit(dialog);
                QVERIFY(button->isEnabled());
                button->click();
                // Checked straight after the click, before the event loop can deliver the answer,
                // so a second click cannot send the form twice.
                QVERIFY(!button->isEnabled());
                QTRY_COMPARE(boxes.count(), 1);
                // Still disabled after the answer, until a field changes.
                QVERIFY(!button->isEnabled());
                QLineEdit* comment = edits(dialog).last();
                // 300 characters exceed the field's limit, so one step shows both the cut to 255
                // and that typing enables the button again.
                QTest::keyClicks(comment, QString(300, QLatin1Char('x')));
                QCOMPARE(comment->text().size(), 255);
                QVERIFY(button->isEnabled());
            },
            {"-"});
    }
};

VARNIX_TEST_MAIN(TestMissingEntryDialog)
#include "tst_missingentrydialog.moc"
