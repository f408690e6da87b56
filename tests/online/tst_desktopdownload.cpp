// A desktop loaded from the server through the tab menu and the online file
// browser, against a local https server: whatever encoding the file declares,
// the desktop written from it reads back as the server's text, after its save
// and after a reload; a file whose bytes are not valid in its encoding, or
// whose byte-order mark its declaration contradicts, is refused with a box and
// writes nothing.

#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"

#include "analysis/AMdiImage.h"
#include "app/MySettings.h"
#include "desktops/AnalyzeMdi.h"
#include "desktops/MdiManager.h"
#include "lib/MessageCapture.h"
#include "online/HttpsFetcher.h"
#include "online/OnlineModule.h"

#include <QDomDocument>
#include <QMenu>
#include <QStringEncoder>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {

const QString pictureName = QString::fromUtf8("Pr\u00fcfstand \u00b0C.png");

QString desktopText(const QString& picture)
{
    return QStringLiteral("<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"0\">"
                          "<image x=\"0\" y=\"0\" w=\"300\" h=\"200\"><setup printId=\"0\" swapTime=\"2000\">"
                          "<image src=\"%1\"/></setup></image></widgets>\n")
        .arg(picture);
}

// The document after a declaration naming `declared` (by default the encoding it is in).
QByteArray declaredIn(const char* encoding, const QString& document, bool mark = false, const char* declared = nullptr)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(declared ? declared : encoding))
        + document);
}

struct Download_t
{
    const char* file; // the name offered by the server's list
    QByteArray bytes;
    QString picture; // the name the desktop reads; empty: refused
};

QList<Download_t> downloads()
{
    const QString wide = QString::fromUtf8("Pr\u00fcfstand \u00b0C \u8a66\u9a13 \U0001F527.png");
    const QString windows = QString::fromUtf8("Pr\u00fcfstand \u00b0C \u2013 \u20ac.png");
    return {
        {"utf8-declared", declaredIn("UTF-8", desktopText(wide)), wide},
        {"latin1-declared", declaredIn("ISO-8859-1", desktopText(pictureName)), pictureName},
        {"windows1252-declared", declaredIn("windows-1252", desktopText(windows)), windows},
        {"utf16le-declared", declaredIn("UTF-16LE", desktopText(wide), true), wide},
        {"utf16be-declared", declaredIn("UTF-16BE", desktopText(wide), true), wide},
        {"utf16-declared-no-mark", declaredIn("UTF-16LE", desktopText(wide), false, "UTF-16"), wide},
        {"utf32le-declared", declaredIn("UTF-32LE", desktopText(wide), true), wide},
        {"utf32be-declared", declaredIn("UTF-32BE", desktopText(wide)), wide},
        {"invalid-utf8", desktopText("Pr\u00fcfstand").toLatin1(), QString()},
        {"invalid-utf16-odd", declaredIn("UTF-16LE", desktopText(wide), true) + '\n', QString()},
        // A byte-order mark the declaration contradicts: read by the declaration, the name would be garbled.
        {"utf8-mark-latin1-declared", declaredIn("UTF-8", desktopText(pictureName), true, "ISO-8859-1"), QString()},
        {"utf16be-mark-utf16le-declared", declaredIn("UTF-16BE", desktopText(wide), true, "UTF-16LE"), QString()},
    };
}

QStringList imagesOf(const AbstractMdi* mdi)
{
    QStringList paths;
    for (AbstractMdiWidget* widget : mdi->getWidgets())
        if (auto* image = qobject_cast<AMdiImage*>(widget))
            paths += image->getImagePaths();
    return paths;
}

// The picture names a desktop file holds, read by Qt's reader from the bytes.
QStringList imagesInFile(const QString& path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return {QStringLiteral("<unreadable>")};
    QStringList paths;
    const QDomNodeList images = document.elementsByTagName(QStringLiteral("image"));
    for (int i = 0; i < images.size(); ++i)
        if (images.at(i).toElement().hasAttribute(QStringLiteral("src")))
            paths += images.at(i).toElement().attribute(QStringLiteral("src"));
    return paths;
}

} // namespace

class TestDesktopDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    HttpsTestServer server;

    QString desktopsPath() const { return MySettings::instance().analyzeDesktopsDir.absolutePath(); }

    // Chooses "Load from server" in the free strip's menu.
    static void loadFromServer(MdiManager* manager)
    {
        TestUtil::whenPopupOpens([](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("Load from server"))
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QRect last = manager->tabBar()->tabRect(manager->count() - 1);
        manager->slot_tabContextMenu(QPoint(last.right() + 40, last.center().y()));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
        OnlineModule::install();
        const QString failure = server.start();
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QByteArray list;
        for (const Download_t& download : downloads()) {
            list += QByteArray(download.file) + '\n';
            QVERIFY(server.writeSiteFile(QStringLiteral("desktops_analyze/files/%1.xml").arg(download.file),
                                         download.bytes));
        }
        QVERIFY(server.writeSiteFile(QStringLiteral("desktops_analyze/index.html"), list));
        HttpsFetcher::setExtraCaCertificates(server.ca());
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), server.root());
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
        MySettings::destroyInstance();
        home.reset();
    }

    void readsBackAsDownloaded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("picture");
        for (const Download_t& download : downloads())
            QTest::newRow(download.file) << QString::fromLatin1(download.file) << download.picture;
    }

    void readsBackAsDownloaded()
    {
        QFETCH(QString, file);
        QFETCH(QString, picture);
        for (const QString& old : QDir(desktopsPath()).entryList(QDir::Files))
            QFile::remove(desktopsPath() + QLatin1Char('/') + old);
        QWidget window;
        auto* manager = new MdiManager(&window, 1);
        manager->resize(1000, 700);
        manager->loadDesktops();
        window.show();
        QCOMPARE(manager->count(), 1);

        MessageCapture boxes;
        BrowserDriver driver(BrowserDriver::typeAndEnter(QLatin1Char('^') + file + QLatin1Char('$')));
        loadFromServer(manager);
        QVERIFY(driver.acted);
        const QString path = desktopsPath() + QLatin1Char('/') + file + QStringLiteral(".xml");
        if (picture.isEmpty()) {
            // Refused as the reader refuses it: told once, nothing written.
            QCOMPARE(boxes.errorCount(), 1);
            QVERIFY2(boxes.lastText().contains(QStringLiteral("not valid")), qPrintable(boxes.lastText()));
            QCOMPARE(manager->count(), 1);
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(manager->count(), 2);
        QCOMPARE(imagesOf(manager->desktopAt(1)), QStringList{picture});
        // As saved on loading, and once more after a reload.
        QCOMPARE(imagesInFile(path), QStringList{picture});
        AbstractMdi* again = manager->createDesktop(QStringLiteral("again"), path, false);
        QVERIFY(again);
        QCOMPARE(imagesOf(again), QStringList{picture});
        QVERIFY(again->slot_saveToFile(false));
        QCOMPARE(imagesInFile(again->getFileName()), QStringList{picture});
        QCOMPARE(boxes.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestDesktopDownload)
#include "tst_desktopdownload.moc"
