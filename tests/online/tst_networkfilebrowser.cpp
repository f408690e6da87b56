/*
 * Opens NetworkFileBrowser on directories made for each case and checks what it shows, requests
 * and returns. The browser runs its event loop inside its constructor, so a BrowserDriver has to
 * exist before it; the driver's callback acts on the open dialog, and the checks after the
 * constructor read the finished object, the captured boxes and the server's request log. That log
 * is shared by all tests, and makeKind keeps the cases apart in it by giving out a new path on
 * each call.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "online/HttpsFetcher.h"
#include "online/NetworkFileBrowser.h"

#include <QDialogButtonBox>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// The dialog "Select Item" against a local https server: the list and its
// filter, the movement keys, the download and the retry rule.
class TestNetworkFileBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    HttpsTestServer server;
    // Never reset, so that each data row gets a path of its own and requests of earlier rows do
    // not enter its counts.
    int kinds = 0;

    // A kind of its own with the list body and files; returns its address base.
    QString makeKind(const QByteArray& list, const QList<QPair<QString, QByteArray>>& files = {})
    {
        const QString kind = QStringLiteral("kind%1").arg(++kinds);
        server.writeSiteFile(kind + "/index.html", list);
        for (const auto& file : files)
            server.writeSiteFile(kind + "/files/" + file.first, file.second);
        // The address has no closing slash; callers append "/?list=all" for the list and "/files/"
        // for the downloads.
        return server.root() + kind;
    }

    // Compares whole entries, so the path must be given as it was sent, with its query and percent
    // escapes.
    int requestsOf(const QString& path) const { return int(server.requests().count(path)); }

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
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
    }

    void layout()
    {
        const QString base = makeKind("one\n");
        QString title;
        QSize size;
        QString placeholder;
        // The values are copied while the dialog is open; reject() then ends the event loop and
        // lets the constructor below return.
        BrowserDriver driver([&](NetworkFileBrowser* browser) {
            title = browser->windowTitle();
            size = browser->size();
            placeholder = BrowserDriver::filterBox(browser)->placeholderText();
            QCOMPARE(browser->findChild<QProgressBar*>()->maximum(), 100);
            browser->reject();
        });
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QCOMPARE(title, QStringLiteral("Select Item"));
        QCOMPARE(size, QSize(800, 600));
        QCOMPARE(placeholder, QStringLiteral("Filter"));
        QVERIFY(browser.text().isEmpty());
    }

    void listAndFilter_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");

        // "B" (U+0042) sorts before "a" (U+0061); a locale's order would put it beside "b".
        QTest::newRow("by code point, empty lines dropped")
            << QByteArray("b\n\nB\na\n") << "" << QStringList{"B", "a", "b"};
        // The filter is split at the space and each part must occur somewhere: "power" alone lacks
        // "eng", while both two-word names pass.
        QTest::newRow("every word, any order") << QByteArray("power\nengine power\npower engine\n") << "pow eng"
                                               << QStringList{"engine power", "power engine"};
        QTest::newRow("case-insensitive") << QByteArray("power\nrpm\n") << "POW" << QStringList{"power"};
        // The anchor works as in a regular expression: "ab" contains a "b" but does not start with
        // it.
        QTest::newRow("expression as typed") << QByteArray("ab\nb\nba\n") << "^b" << QStringList{"b", "ba"};
        // A lone "(" is no valid expression. Falling back to the literal text keeps "a(b" in view
        // while the user is still typing.
        QTest::newRow("half-typed expression matches literally")
            << QByteArray("a(b\nab\n") << "(" << QStringList{"a(b"};
        QTest::newRow("CR LF lines") << QByteArray("two\r\none\r\n") << "" << QStringList{"one", "two"};
        // A name becomes the last part of the download address, so names with a slash or a
        // backslash and the names "." and ".." are left out of the list.
        QTest::newRow("names that are no path segment")
            << QByteArray("../x\na\\b\n.\n..\nok\n") << "" << QStringList{"ok"};
    }

    void listAndFilter()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        const QString base = makeKind(list);
        QStringList seen;
        // Neither a row nor the -1 for "no current row", so the comparison below fails if the
        // callback did not run.
        int current = -2;
        MessageCapture boxes;
        BrowserDriver driver([&](NetworkFileBrowser* browser) {
            QCOMPARE(BrowserDriver::currentRow(browser), -1);
            // With an empty filter no key is sent, so the row stays at -1.
            QTest::keyClicks(BrowserDriver::filterBox(browser), filter);
            seen = BrowserDriver::visibleNames(browser);
            current = BrowserDriver::currentRow(browser);
            browser->reject();
        });
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QCOMPARE(seen, shown);
        // Typing makes the first visible row current.
        QCOMPARE(current, filter.isEmpty() ? -1 : 0);
        QCOMPARE(boxes.count(), 0);
    }

    void onlyLineFeedsGiveAnEmptyList()
    {
        // The body is not empty, only its lines are. That gives an empty list without a box,
        // unlike the zero-byte list in failures().
        const QString base = makeKind("\n\n\n");
        MessageCapture boxes;
        // A filler that makes the isEmpty() check fail unless the callback replaced it.
        QStringList seen{"not read"};
        // The second function tells the driver when to act. This list brings no row that could
        // show its arrival, so the full progress bar is taken as the sign.
        BrowserDriver driver(
            [&](NetworkFileBrowser* browser) {
                seen = BrowserDriver::visibleNames(browser);
                browser->reject();
            },
            [](NetworkFileBrowser* browser) { return browser->findChild<QProgressBar*>()->value() == 100; });
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QVERIFY(driver.acted);
        QVERIFY(seen.isEmpty());
        QCOMPARE(boxes.count(), 0);
    }

    void movementKeys()
    {
        const QString base = makeKind("a\nb\nc\nd\ne\nf\ng\nh\n");
        QList<int> rows;
        BrowserDriver driver([&](NetworkFileBrowser* browser) {
            QLineEdit* filter = BrowserDriver::filterBox(browser);
            QTableView* view = BrowserDriver::listView(browser);
            // Starts at row 2 of 0 to 7. Page up would pass the top and stops at 0, up stays
            // there; page down moves five rows to 5, down goes to 6; the next page down would
            // reach 11 and stops at 7, where down stays.
            view->setCurrentIndex(view->model()->index(2, 0));
            for (Qt::Key key :
                 {Qt::Key_PageUp, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Down}) {
                // The keys go to the filter box, which keeps the focus for typing, and still move
                // the row in the list.
                QTest::keyClick(filter, key);
                rows << BrowserDriver::currentRow(browser);
            }
            // The keys were consumed: nothing was typed.
            QVERIFY(filter->text().isEmpty());
            browser->reject();
        });
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QCOMPARE(rows, (QList<int>{0, 0, 5, 6, 7, 7}));
    }

    void downloadsTheChosenFile_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("requested");

        QTest::newRow("one segment") << QByteArray("my file\nother\n") << "my"
                                     << "my file"
                                     << "my%20file.xml";
        // A carriage return left on the name would end up in the requested path and in
        // getChosenName().
        QTest::newRow("CR LF") << QByteArray("other\r\nmy file\r\n") << "my"
                               << "my file"
                               << "my%20file.xml";
        // Unescaped, "?" would start a query, "#" a fragment and "%" an escape, and the server
        // would be asked for another path.
        QTest::newRow("reserved characters") << QByteArray("a?b#c%\nz\n") << "a"
                                             << "a?b#c%"
                                             << "a%3Fb%23c%25.xml";
    }

    void downloadsTheChosenFile()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, requested);
        // Stored under the plain name; only the request carries the escapes.
        const QString base = makeKind(list, {{name + ".xml", "<widgets/>"}});
        // Dropping one character less than the root's length keeps its closing slash as the
        // leading one, giving a path such as "/kind7" as the log writes it.
        const QString kind = base.mid(server.root().size() - 1);
        MessageCapture boxes;
        // Typing makes the first match current and Enter accepts it, so the typed text must put
        // the wanted file first.
        BrowserDriver driver(BrowserDriver::typeAndEnter(typed));
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QCOMPARE(browser.text(), QStringLiteral("<widgets/>"));
        QCOMPARE(browser.getChosenName(), name);
        QCOMPARE(browser.result(), int(QDialog::Accepted));
        QCOMPARE(requestsOf(kind + "/files/" + requested), 1);
        QCOMPARE(boxes.count(), 0);
    }

    // A downloaded definition file is decoded as one on disk, in the encoding it
    // names; one no decoder knows, or with bytes not valid in its encoding,
    // gives a box naming it and why, and no text.
    void downloadsAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refusal"); // empty: decoded
        const QString document = QString::fromUtf8("<widgets name=\"\u00e9\"/>");
        // Rows are picked by their names in TestUtil, so the names compared here must stay equal
        // to those there.
        for (const auto& [name, bytes] : TestUtil::xmlEncodings(document))
            if (name == "UTF-16BE, mark, declared UTF-16" || name == "UTF-32LE, no mark, declared UTF-32LE"
                || name == "ISO-8859-1, declared")
                QTest::newRow(name.constData()) << bytes << QString();
        // The expected text is the encoding's own name: the box has to say which one could not be
        // decoded.
        QTest::newRow("unknown encoding")
            << TestUtil::xmlInUnknownEncoding(document) << QString::fromLatin1(TestUtil::unknownXmlEncoding);
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes("<widgets name=\"", "\"/>"))
            if (name.startsWith("UTF-8, a Latin-1") || name.contains("lone") || name.contains("odd")
                || name.startsWith("UTF-8 mark"))
                QTest::newRow(name.constData()) << bytes << QStringLiteral("not valid");
    }
    void downloadsAreDecoded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        const bool decoded = refusal.isEmpty();
        const QString base = makeKind("encoded\n", {{"encoded.xml", body}});
        MessageCapture boxes;
        BrowserDriver driver(BrowserDriver::typeAndEnter("encoded"));
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QCOMPARE(browser.result(), int(decoded ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(boxes.count(), decoded ? 0 : 1);
        if (!decoded) {
            // A refused file counts as no choice: the dialog ends rejected and hands out no text.
            QVERIFY(browser.text().isEmpty());
            QVERIFY2(boxes.lastText().contains("encoded.xml") && boxes.lastText().contains(refusal),
                     qPrintable(boxes.lastText()));
            return;
        }
        QDomDocument document;
        // Parsed from the string, not from the bytes, so the attribute shows the browser's
        // decoding and not that of Qt's reader.
        QVERIFY(bool(document.setContent(browser.text())));
        QCOMPARE(document.documentElement().attribute("name"), QString::fromUtf8("\u00e9"));
    }

    // Failing requests are sent again every 500 ms until 5 s have passed, then
    // one box; empty answers fail at once.
    void failures_data()
    {
        QTest::addColumn<bool>("listFails");
        QTest::addColumn<int>("status"); // 0: the file as it is
        QTest::addColumn<QByteArray>("fileBody");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retried");

        // The texts of the retried rows end in " - " because the box adds the network's reason
        // after it; the rows without a retry give the whole text.
        QTest::newRow("list keeps failing")
            << true << 503 << QByteArray("x") << "NetworkFileBrowser file list - " << true;
        QTest::newRow("file keeps failing")
            << false << 503 << QByteArray("x") << "NetworkFileBrowser file download - " << true;
        // Status 200 with the rule's empty body: the request succeeds but brings nothing, and
        // sending it again would not help.
        QTest::newRow("empty list") << true << 200 << QByteArray("x") << "Error downloading file list" << false;
        // Needs no rule, since the stored file itself is empty.
        QTest::newRow("empty file") << false << 0 << QByteArray() << "Error downloading file" << false;
    }

    void failures()
    {
        QFETCH(bool, listFails);
        QFETCH(int, status);
        QFETCH(QByteArray, fileBody);
        QFETCH(QString, message);
        QFETCH(bool, retried);
        const QString base = makeKind("file\n", {{"file.xml", fileBody}});
        const QString kind = base.mid(server.root().size() - 1);
        const QString failing = listFails ? kind + "/" : kind + "/files/file.xml";
        // The list's request carries its query; rules match the path alone.
        const QString sentPath = listFails ? kind + "/?list=all" : failing;
        if (status > 0)
            QVERIFY(server.setRule(failing, status, 0, QString()));

        MessageCapture boxes;
        bool disabledWhileRetrying = true;
        QElapsedTimer clock;
        BrowserDriver driver([&](NetworkFileBrowser* browser) {
            // typeAndEnter() returns a callback; it is called here directly because the test has
            // to go on watching the dialog after Enter.
            BrowserDriver::typeAndEnter("file")(browser);
            if (retried) {
                // Still retrying: the list and OK stay disabled.
                // Three tries 500 ms apart.
                QTRY_VERIFY_WITH_TIMEOUT(requestsOf(sentPath) >= 3, TestUtil::hangBoundMs(20 * 1500));
                // Must be read in here, while the dialog is still retrying; once the constructor
                // has returned this state is over.
                disabledWhileRetrying = !BrowserDriver::listView(browser)->isEnabled()
                    && !browser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            }
        });
        // Started before the constructor, which returns only when the browser has given up, so the
        // elapsed time covers all tries.
        clock.start();
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        const qint64 elapsed = clock.elapsed();
        // Comes before the checks, as a failed check leaves the function and would leave the rule
        // in place for later tests.
        server.clearRules();

        QVERIFY(browser.text().isEmpty());
        QCOMPARE(browser.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.lastText().startsWith(message), qPrintable(boxes.lastText()));
        // Ten pauses of 500 ms fit into 5 s, so with the first try about eleven requests are due;
        // the limit of twelve leaves room for one more.
        const int sent = requestsOf(sentPath);
        if (retried) {
            QVERIFY(disabledWhileRetrying);
            QVERIFY2(elapsed >= NetworkFileBrowser::RetryForMs, qPrintable(QString::number(elapsed)));
            // One every 500 ms plus the time an answer takes, for 5 s.
            QVERIFY2(sent >= 3 && sent <= 12, qPrintable(QString::number(sent)));
            QVERIFY2(boxes.lastText().size() > message.size(), qPrintable(boxes.lastText()));
        } else {
            QCOMPARE(sent, 1);
            QCOMPARE(boxes.lastText(), message);
        }
    }

    void refusedConnectionsAreRetried()
    {
        // A port nobody listens on any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Read before close(), after which the port is no longer reported. Listening without a
        // port number lets the system pick a free one.
        const quint16 port = closed.serverPort();
        closed.close();
        const QString base = QStringLiteral("https://127.0.0.1:%1/kind").arg(port);
        MessageCapture boxes;
        QElapsedTimer clock;
        clock.start();
        // No driver is needed: nothing can be chosen, and the browser closes by itself once its
        // retry time is over.
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        QVERIFY(clock.elapsed() >= NetworkFileBrowser::RetryForMs);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.lastText().startsWith("NetworkFileBrowser file list - "), qPrintable(boxes.lastText()));
        QVERIFY(browser.text().isEmpty());
    }

    void cancelDuringDownload()
    {
        const QString base = makeKind("slow\n", {{"slow.xml", "<widgets/>"}});
        const QString kind = base.mid(server.root().size() - 1);
        // Holds the file's answer back for three seconds, which leaves time to cancel while the
        // download runs.
        QVERIFY(server.setRule(kind + "/files/slow.xml", 0, 3.0));
        MessageCapture boxes;
        BrowserDriver driver([&](NetworkFileBrowser* browser) {
            BrowserDriver::typeAndEnter("slow")(browser);
            // Waits until the server has seen the request; a cancel before that would not test a
            // running download.
            QTRY_COMPARE(requestsOf(kind + "/files/slow.xml"), 1);
            BrowserDriver::cancel()(browser);
        });
        QElapsedTimer clock;
        clock.start();
        NetworkFileBrowser browser(base + "/?list=all", base + "/files/", "xml");
        // The dialog must be gone before the held answer is due, which shows that cancelling does
        // not wait for it.
        VARNIX_COMPARE_BEFORE(clock, 3000, browser.isVisible(), false);
        server.clearRules();
        QVERIFY(browser.text().isEmpty());
        QCOMPARE(browser.result(), int(QDialog::Rejected));
        // A cancel by the user is not an error, so it is neither reported nor retried.
        QCOMPARE(boxes.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestNetworkFileBrowser)
#include "tst_networkfilebrowser.moc"
