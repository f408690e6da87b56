/*
 * Runs the analysis desktop manager against real files in a temporary home. A test usually writes
 * desktop files and settings first, then calls makeManager(), which loads them, and then compares
 * tabs, widgets, messages and the files left on disk. Destroying the window stands for the
 * program's exit: the manager saves its desktops and tab order then, and a second makeManager() in
 * the same test plays the next start. Settings and home live until cleanup(), which is what
 * carries state from one start to the other.
 */
#include "TestMain.h"

// The analysis desktops and their manager: the default desktop, the tab order
// from the folder and the settings, new and closed tabs, locks, windows of their
// own, print ids, the widget factory and the free-area painting.

#include "TestUtil.h"

#include "analysis/AMdiImage.h"
#include "analysis/AbstractAMdiWidget.h"
#include "app/MySettings.h"
#include "desktops/AnalyzeMdi.h"
#include "desktops/MdiManager.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"

#include <QApplication>
#include <QDialog>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A file that cannot be opened yields an empty document. Its root element is null and has an empty
// tag name, so a caller's comparison fails instead of crashing.
QDomDocument readManagerDoc(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(file.readAll());
    return doc;
}

bool writeManagerFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // The length check catches a short write. The file is closed when the function returns, before
    // a manager gets to read it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

// Two elements are equal when their names, attributes (in any order) and
// children (in order) are.
bool sameElement(const QDomElement& a, const QDomElement& b, QString* why)
{
    if (a.tagName() != b.tagName()) {
        *why = a.tagName() + QStringLiteral(" != ") + b.tagName();
        return false;
    }
    const QDomNamedNodeMap aa = a.attributes();
    const QDomNamedNodeMap ba = b.attributes();
    // Equal counts together with the loop below prove the sets equal: if each attribute of one is
    // found in the other and the counts match, the other has no extra one.
    if (aa.count() != ba.count()) {
        *why = QStringLiteral("attribute count of ") + a.tagName();
        return false;
    }
    for (int i = 0; i < aa.count(); ++i) {
        const QDomAttr attribute = aa.item(i).toAttr();
        // The fallback value is a control character that XML 1.0 does not allow. A missing
        // attribute therefore differs from one that is present but empty.
        if (b.attribute(attribute.name(), QStringLiteral("\x01")) != attribute.value()) {
            *why = a.tagName() + QLatin1Char('/') + attribute.name();
            return false;
        }
    }
    // Both child lists are walked in step, and text and comments between the elements are skipped.
    // The loop stops at the end of the shorter list, so an element left over on either side means
    // that the numbers of children differ.
    QDomElement ca = a.firstChildElement();
    QDomElement cb = b.firstChildElement();
    for (; !ca.isNull() && !cb.isNull(); ca = ca.nextSiblingElement(), cb = cb.nextSiblingElement())
        if (!sameElement(ca, cb, why))
            return false;
    if (!ca.isNull() || !cb.isNull()) {
        *why = QStringLiteral("children of ") + a.tagName();
        return false;
    }
    return true;
}

// Takes the texts of the popup's entries and triggers `choose`, or closes it.
QStringList runManagerMenu(const std::function<void()>& open, const QString& choose = QString())
{
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    // The callback refers to locals of this function. That holds because the timer is one of them
    // and is destroyed before the function has returned.
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        // Set before the menu is answered, so that a later tick cannot read the entries a second
        // time.
        seen = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen) {
            // The entry is chosen through the menu itself, so that the code waiting for the menu's
            // result receives it as from a user.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    // The polling has to run before open(), which does not return until the menu has closed; its
    // nested event loop delivers the ticks.
    poll.start();
    open();
    return texts;
}

QList<int> printIds(const AbstractMdi* mdi)
{
    QList<int> ids;
    // The cast is unchecked, so the desktop must be one of analysis widgets, as those from
    // makeManager() are.
    for (AbstractMdiWidget* widget : mdi->getWidgets())
        ids.append(static_cast<AbstractAMdiWidget*>(widget)->getPrintId());
    return ids;
}

} // namespace

class TestMdiManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyFolderGivesTheDefaultDesktop();
    void tabsFollowSavedOrderThenNames_data();
    void tabsFollowSavedOrderThenNames();
    void unreadableFileIsKeptAside();
    void unknownEncodingIsLeftAlone();
    void invalidBytesAreKeptAside_data();
    void invalidBytesAreKeptAside();
    void refusedFileSaysWhy_data();
    void refusedFileSaysWhy();
    void newTabsGetFreeNames();
    void noRegularFileIsLeftAlone_data();
    void noRegularFileIsLeftAlone();
    void closedDesktopsAreFiled();
    void failedMoveIsReported();
    void locks();
    void detachedDesktopComesBackAsTab();
    void standaloneDesktopOpensInItsWindow();
    void hugeWindowGetsTheDefault();
    void tabOrderIsStored();
    void printIdsAreSmallestFree();
    void duplicateIsRenumbered();
    void menuWidgetLandsOnTheGrid();
    void freeAreaShowsPictureThenWindowColour();

private:
    // Asked from the settings on each call, as the settings object is created anew for each test.
    QString desktopsPath() const { return MySettings::instance().analyzeDesktopsDir.absolutePath(); }
    QString closedPath() const { return MySettings::instance().closedAnalyzeDesktopsDir.absolutePath(); }
    // A manager of analysis desktops in a window, its desktops loaded.
    MdiManager* makeManager();

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Owns the manager as its child; resetting it destroys the manager and its desktops.
    std::unique_ptr<QWidget> window;
};

// Qt Test calls this before each test function and before each data row, so no row sees the files
// of another.
void TestMdiManager::init()
{
    // The home comes first, since the next line creates the settings and their folders have to lie
    // inside it.
    home = std::make_unique<TestUtil::TemporaryHome>();
    MySettings::instance();
}

void TestMdiManager::cleanup()
{
    // The reverse of the setup. The dying manager still saves desktops and the tab order, so it
    // needs the settings, and the settings' folders need the home.
    window.reset();
    MySettings::destroyInstance();
    home.reset();
}

// Files and settings that a test wants to be read must be written before this call. A window left
// from an earlier call is destroyed by the assignment, before the new manager loads anything.
MdiManager* TestMdiManager::makeManager()
{
    window = std::make_unique<QWidget>();
    auto* manager = new MdiManager(window.get(), 1);
    // Sized before loading: a desktop that opens in a window of its own takes the manager's size
    // when its file gives no usable one.
    manager->resize(1200, 800);
    window->resize(1200, 800);
    manager->loadDesktops();
    window->show();
    return manager;
}

void TestMdiManager::emptyFolderGivesTheDefaultDesktop()
{
    MdiManager* manager = makeManager();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("desktop")}));
    const AbstractMdi* mdi = manager->desktopAt(0);

    struct Expected_t
    {
        int type;
        QRect rect;
    };
    // The file's element order: xyTable, colorMap, mainGraph, userGraph, resultTable.
    const QList<Expected_t> expected = {{4, QRect(1410, 310, 430, 340)},
                                        {3, QRect(950, 310, 460, 340)},
                                        {0, QRect(0, 0, 950, 310)},
                                        {1, QRect(0, 310, 950, 340)},
                                        {2, QRect(950, 0, 890, 310)}};
    // The five rectangles tile an area of 1840 by 650: the upper row is 950 + 890 wide, the lower
    // one 950 + 460 + 430, and the heights are 310 and 340. This is wider than the 1200 of the
    // manager, so the places are also shown not to be squeezed into it. The size check keeps at(i)
    // within range.
    QCOMPARE(mdi->getWidgets().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const AbstractMdiWidget* widget = mdi->getWidgets().at(i);
        QCOMPARE(widget->getWidgetType(), expected.at(i).type);
        QCOMPARE(widget->getSubWindow()->geometry(), expected.at(i).rect);
        QCOMPARE(static_cast<const AbstractAMdiWidget*>(widget)->getPrintId(), 0);
        QVERIFY(widget->getSubWindow()->windowFlags() & Qt::FramelessWindowHint);
    }

    // Written at once, and the same desktop as the default.
    const QString path = desktopsPath() + QStringLiteral("/desktop.xml");
    QVERIFY(QFile::exists(path));
    const QDomDocument written = readManagerDoc(path);
    QDomDocument original = readManagerDoc(QStringLiteral(":/resources/desktops_analyze/defaultMdi.xml"));
    QVERIFY(!original.documentElement().isNull());
    // The result table has no runs attached here, so it writes back what it read.
    // The main graph writes its curve thickness and axis synchronisation too.
    QDomElement mainGraphSetup = original.documentElement()
                                     .firstChildElement(QStringLiteral("mainGraph"))
                                     .firstChildElement(QStringLiteral("setup"));
    QVERIFY(!mainGraphSetup.isNull());
    // The expected document is changed, not the written one. Further attributes that a widget
    // writes would still fail the comparison by their count.
    mainGraphSetup.setAttribute(QStringLiteral("axisSync"), 0);
    mainGraphSetup.setAttribute(QStringLiteral("normalCurveThickness"), 0);
    mainGraphSetup.setAttribute(QStringLiteral("boldCurveThickness"), 2);
    // So does the user graph.
    QDomElement userGraphSetup = original.documentElement()
                                     .firstChildElement(QStringLiteral("userGraph"))
                                     .firstChildElement(QStringLiteral("setup"));
    QVERIFY(!userGraphSetup.isNull());
    userGraphSetup.setAttribute(QStringLiteral("axisSync"), 0);
    userGraphSetup.setAttribute(QStringLiteral("normalCurveThickness"), 0);
    userGraphSetup.setAttribute(QStringLiteral("boldCurveThickness"), 2);
    QString why;
    QVERIFY2(sameElement(written.documentElement(), original.documentElement(), &why), qPrintable(why));

    // The corner "+" and the tab bar's margins.
    auto* plus = manager->cornerWidget(Qt::TopRightCorner)->findChild<QPushButton*>();
    QVERIFY(plus);
    QCOMPARE(plus->text(), QStringLiteral("+"));
    // The four margins are compared in one step, so a change on a single side fails too.
    QCOMPARE(manager->tabBar()->contentsMargins(), QMargins(50, 50, 50, 50));
    QVERIFY(manager->isMovable());
    QVERIFY(manager->tabsClosable());
}

void TestMdiManager::tabsFollowSavedOrderThenNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("savedOrder");
    QTest::addColumn<QStringList>("tabs");

    // B and A come first as saved, although A sorts before B; the files left over, a and c, follow
    // by name. Since "a.xml" and "A.xml" must be two files, this row needs a file system that
    // tells case apart.
    QTest::newRow("saved first, then by name") << QStringList({"a.xml", "A.xml", "B.xml", "c.xml"})
                                               << QStringList({"B", "A"}) << QStringList({"B", "A", "a", "c"});
    QTest::newRow("no saved order") << QStringList({"zeta.xml", "Alpha.xml", "beta.xml"}) << QStringList()
                                    << QStringList({"Alpha", "beta", "zeta"});
    QTest::newRow("saved names without file are skipped")
        << QStringList({"one.xml"}) << QStringList({"gone", "one"}) << QStringList({"one"});
    // Just the last suffix is cut, so "x.y.xml" gives "x.y". The text file gives no tab.
    QTest::newRow("last suffix only") << QStringList({"x.y.xml", "notes.txt"}) << QStringList() << QStringList({"x.y"});
}

void TestMdiManager::tabsFollowSavedOrderThenNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, savedOrder);
    for (const QString& file : files)
        QVERIFY(writeManagerFile(desktopsPath() + QLatin1Char('/') + file,
                                 "<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"0\"/>"));
    // An empty list is not stored at all, so that row runs with the setting absent instead of
    // present and empty.
    if (!savedOrder.isEmpty())
        MySettings::instance().setValue(QStringLiteral("analyzeTabList"), savedOrder);
    MdiManager* manager = makeManager();
    QTEST(tabTexts(manager), "tabs");
    // The name kept by the desktop and the text on its tab are separate values that have to agree.
    for (int i = 0; i < manager->count(); ++i)
        QCOMPARE(manager->desktopAt(i)->getDesktopName(), manager->tabText(i));
}

void TestMdiManager::unreadableFileIsKeptAside()
{
    const QByteArray broken = "<widgets><mainGraph x=";
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/broken.xml"), broken));
    // Occupies the first name for a file set aside, which forces the manager on to "broken.xml.bad
    // 1" instead of overwriting this one.
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/broken.xml.bad"), "older"));
    MessageCapture messages;
    MdiManager* manager = makeManager();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("broken")}));
    QVERIFY(manager->desktopAt(0)->getWidgets().isEmpty());
    // The user is told which file was set aside, once.
    QCOMPARE(messages.errorCount(), 1);
    QVERIFY(
        messages.lastText().contains(QDir::toNativeSeparators(desktopsPath() + QStringLiteral("/broken.xml.bad 1"))));

    // The text that did not read is kept beside the new, empty file.
    QFile aside(desktopsPath() + QStringLiteral("/broken.xml.bad 1"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), broken);
    // The desktop was saved under its own name after the old file had been moved, so a readable
    // document now stands there.
    QCOMPARE(readManagerDoc(desktopsPath() + QStringLiteral("/broken.xml")).documentElement().tagName(),
             QStringLiteral("widgets"));

    // A desktop that has no file yet is no failure.
    manager->slot_newTabRequested();
    // The two are the older file and "bad 1". A third would mean that the new tab's missing file
    // had been treated as a broken one.
    QCOMPARE(QDir(desktopsPath()).entryList({QStringLiteral("*.bad*")}, QDir::Files).size(), 2);
}

// A file in an encoding no decoder knows is told about, naming it and the
// encoding, and opens no desktop that would be saved over it: it is neither set
// aside nor written, at start, on exit or when opened from another folder.
void TestMdiManager::unknownEncodingIsLeftAlone()
{
    const QByteArray odd = TestUtil::xmlInUnknownEncoding(
        QStringLiteral("<widgets><mainGraph x=\"0\" y=\"0\" w=\"100\" h=\"100\"/></widgets>"));
    const QString path = desktopsPath() + QStringLiteral("/odd.xml");
    QVERIFY(writeManagerFile(path, odd));
    // A second, readable desktop gives the manager a tab to show, so the default desktop plays no
    // part in this test.
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/good.xml"), "<widgets/>"));
    QVERIFY(QDir().mkpath(closedPath()));
    const QString closed = closedPath() + QStringLiteral("/closed.xml");
    QVERIFY(writeManagerFile(closed, odd));
    // The saved order names the odd file, so it is refused even when the settings ask for it.
    MySettings::instance().setValue(QStringLiteral("analyzeTabList"), QStringList{QStringLiteral("odd")});
    MessageCapture messages;
    MdiManager* manager = makeManager();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("good")}));
    QCOMPARE(messages.errorCount(), 1);
    const QString shown = messages.lastText();
    QVERIFY2(shown.contains(QDir::toNativeSeparators(path)) && shown.contains(TestUtil::unknownXmlEncoding)
                 && shown.contains(QStringLiteral("is not opened")),
             qPrintable(shown));
    // Opening from the folder of closed desktops returns null and adds a second message; the first
    // came from the start.
    QVERIFY(!manager->createDesktop(QStringLiteral("closed"), closed, false));
    QCOMPARE(messages.errorCount(), 2);
    // The exit's save runs here, so the bytes compared below have been through start, refusal and
    // exit.
    window.reset();
    for (const QString& file : {path, closed}) {
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), odd);
    }
    // The exact list shows that no ".bad" file and no default desktop were written. It comes
    // sorted by name, so the order can be compared.
    QCOMPARE(QDir(desktopsPath()).entryList(QDir::Files),
             QStringList({QStringLiteral("good.xml"), QStringLiteral("odd.xml")}));
}

// Bytes not valid in their encoding would be read as replacement characters
// and saved so: the file is set aside whole, as a broken one is, and the user
// told once, at start and at exit alike.
void TestMdiManager::invalidBytesAreKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [name, bytes] :
         TestUtil::xmlInvalidBytes(QStringLiteral("<widgets><image x=\"0\" y=\"0\" w=\"100\" h=\"100\">"
                                                  "<setup><image src=\"Pr"),
                                   QStringLiteral("fstand.png\"/></setup></image></widgets>")))
        QTest::newRow(name.constData()) << bytes;
}

void TestMdiManager::invalidBytesAreKeptAside()
{
    QFETCH(QByteArray, bytes);
    const QString path = desktopsPath() + QStringLiteral("/bench.xml");
    QVERIFY(writeManagerFile(path, bytes));
    MessageCapture messages;
    MdiManager* manager = makeManager();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("bench")}));
    QVERIFY(manager->desktopAt(0)->getWidgets().isEmpty());
    // Destroyed before the messages are counted, so a second message at exit would make the count
    // 2.
    window.reset();
    QCOMPARE(messages.errorCount(), 1);
    // The box tells what the desktop starts with: nothing of the file, no default layout.
    QVERIFY2(messages.lastText().contains(QStringLiteral("not valid"))
                 && messages.lastText().contains(QDir::toNativeSeparators(path + QStringLiteral(".bad")))
                 && messages.lastText().contains(QStringLiteral("the desktop \"bench\" starts empty")),
             qPrintable(messages.lastText()));
    QFile aside(path + QStringLiteral(".bad"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // Compared byte by byte: a copy that had passed through decoding would hold replacement
    // characters instead.
    QCOMPARE(aside.readAll(), bytes);
}

namespace {

// The widgets are identical and lie on top of each other; the number of elements is what the
// caller tests.
QByteArray managerWidgets(int count)
{
    QByteArray text = "<widgets>";
    for (int i = 0; i < count; ++i)
        text += "<mainGraph x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>";
    return text + "</widgets>";
}

} // namespace

// The box says why the desktop was refused; a file outside the folder is only
// told about, as nothing would overwrite it.
void TestMdiManager::refusedFileSaysWhy_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("reason");
    // 201 is the smallest number beyond the limit of 200.
    const QString tooMany = QStringLiteral("The desktop holds 201 widgets; a desktop holds at most 200.");
    QTest::newRow("201 widgets") << managerWidgets(201) << false << tooMany;
    QTest::newRow("201 widgets, loaded from elsewhere") << managerWidgets(201) << true << tooMany;
    QTest::newRow("cut off") << QByteArray("<widgets><mainGraph x=") << false
                             << "The desktop is no readable XML document (line 1";
    QTest::newRow("another root") << QByteArray("<modbus/>") << false << "The desktop has no root element \"widgets\".";
    QTest::newRow("entities") << QByteArray("<!DOCTYPE widgets [<!ENTITY a \"1\">]><widgets/>") << false
                              << "The desktop declares XML entities";
    // The parser's check for repeated attributes took 55 s over these.
    QByteArray attributes = "<widgets><mainGraph";
    // The names run from a0 to a99999 without a repeat, so the document is well formed and must be
    // refused for the number of attributes, not for a duplicate.
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"0\"";
    QTest::newRow("100000 attributes") << attributes + "/></widgets>" << false
                                       << "has an element with more than 1024 attributes";
    // The reader took minutes over these defaults before it reached the first element.
    QByteArray defaults = "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- desktop -->\n<!DOCTYPE widgets [<!ATTLIST widgets";
    // A byte order mark, the XML declaration and a comment stand before the document type. The
    // internal subset therefore has to be found behind them and not just at the start of the file.
    for (int i = 0; i < 100000; ++i)
        defaults += " d" + QByteArray::number(i) + " CDATA \"0\"";
    QTest::newRow("100000 attribute defaults")
        << defaults + ">]>\n<widgets/>" << false << "has a document type declaration with an internal subset";
}

void TestMdiManager::refusedFileSaysWhy()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, outside);
    QFETCH(QString, reason);
    // Inside the folder the file is loaded at start by makeManager(). Outside it the start does
    // not see the file, and the explicit createDesktop() below loads it. The name is "big" both
    // ways, so the same message can be expected.
    const QString path
        = outside ? home->path() + QStringLiteral("/big.xml") : desktopsPath() + QStringLiteral("/big.xml");
    QVERIFY(writeManagerFile(path, text));
    MessageCapture messages;
    QElapsedTimer clock;
    // The time covers the start as well as the later createDesktop(), whichever of them reads the
    // file.
    clock.start();
    MdiManager* manager = makeManager();
    if (outside)
        manager->createDesktop(QStringLiteral("big"), path, true);
    // The refusals that once took 55 s and minutes fail it too.
    QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 150), qPrintable(QString::number(clock.elapsed())));
    // One message in both cases: the default desktop that opens when the file lies outside adds
    // none.
    QCOMPARE(messages.errorCount(), 1);
    const QString shown = messages.lastText();
    QVERIFY2(
        shown.startsWith(QStringLiteral("The desktop file %1 cannot be read. ").arg(QDir::toNativeSeparators(path))),
        qPrintable(shown));
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Checks both directions: the words have to be there for a file in the folder and must be
    // missing for one outside.
    QCOMPARE(shown.contains(QStringLiteral("It was set aside as")), !outside);
    QVERIFY2(shown.endsWith(QStringLiteral("desktop \"big\" starts empty.")), qPrintable(shown));
    // A refused file outside the folder stays as it is; one inside is kept beside the new, empty file.
    QFile kept(outside ? path : path + QStringLiteral(".bad"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The kept text is the original, whether it stayed in place or was moved aside.
    QCOMPARE(kept.readAll(), text);
}

// A FIFO or socket where the default desktop would be saved is said once, at
// start, and is still there after the exit's save.
void TestMdiManager::noRegularFileIsLeftAlone_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("FIFO") << false;
    QTest::newRow("socket") << true;
}

void TestMdiManager::noRegularFileIsLeftAlone()
{
    QFETCH(bool, socket);
    const QString path = desktopsPath() + QStringLiteral("/desktop.xml");
    TestUtil::FifoGuard guard;
    int socketHandle = -1;
    if (socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Strictly smaller, so that at least one zero byte of the cleared array remains after the
        // path as its end.
        QVERIFY(name.size() < qsizetype(sizeof(address.sun_path)));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // The global scope is needed, because the test's bool of the same name hides the function.
        socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketHandle >= 0);
        // Binding is what creates the socket's entry in the folder; no client has to connect.
        QVERIFY(::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    } else {
        QVERIFY(guard.make(path));
    }
    MessageCapture messages;
    MdiManager* manager = makeManager();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("desktop")}));
    // An explicit save on top of the ones at start and exit. The single message expected below
    // covers them all.
    manager->desktopAt(0)->slot_saveToFile(true);
    window.reset();
    if (socketHandle >= 0)
        ::close(socketHandle);
    // Counted after the window is gone, so the exit's save is included.
    QCOMPARE(messages.errorCount(), 1);
    QVERIFY2(messages.lastText().contains(QDir::toNativeSeparators(path)), qPrintable(messages.lastText()));
    QVERIFY2(messages.lastText().contains(QStringLiteral("not a regular file")), qPrintable(messages.lastText()));
    const QFileInfo kept(path);
    // Closing a bound socket does not remove its entry, so the path must still exist here; it
    // would be gone if a save had replaced or deleted it.
    QVERIFY(kept.exists());
    QVERIFY(!kept.isFile());
    QVERIFY(!guard.released());
}

void TestMdiManager::newTabsGetFreeNames()
{
    MdiManager* manager = makeManager();
    auto* plus = manager->cornerWidget(Qt::TopRightCorner)->findChild<QPushButton*>();
    // "desktop" is taken by the default, so the clicks give "desktop 1", "desktop 2" and "desktop
    // 3", and the last one becomes the current tab at index 3.
    for (int i = 0; i < 3; ++i)
        plus->click();
    QCOMPARE(tabTexts(manager), QStringList({"desktop", "desktop 1", "desktop 2", "desktop 3"}));
    QCOMPARE(manager->currentIndex(), 3);
    QVERIFY(QFile::exists(desktopsPath() + QStringLiteral("/desktop 3.xml")));
    QVERIFY(manager->desktopAt(3)->getWidgets().isEmpty());
}

void TestMdiManager::closedDesktopsAreFiled()
{
    // Left by an earlier run that ended abnormally.
    QVERIFY(writeManagerFile(closedPath() + QStringLiteral("/desktop 1.xml"), "<widgets/>"));
    MdiManager* manager = makeManager();
    // Closing moves the file to the folder of closed desktops; it is not deleted.
    manager->slot_tabCloseRequested(0);
    QCOMPARE(manager->count(), 0);
    QVERIFY(!QFile::exists(desktopsPath() + QStringLiteral("/desktop.xml")));
    QVERIFY(QFile::exists(closedPath() + QStringLiteral("/desktop.xml")));

    // The name "desktop" is free again once the first one has been filed, so the new tab gets it
    // and competes for the same closed file name.
    manager->slot_newTabRequested();
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("desktop")}));
    manager->slot_tabCloseRequested(0);
    // "desktop 1" is taken by the leftover, so the second one is "desktop 2".
    QCOMPARE(manager->getClosedNames(), QStringList({"desktop", "desktop 2"}));
    // The leftover counts as taken on disk, but it is not among the closed names, which list what
    // this manager closed.
    QVERIFY(QFile::exists(closedPath() + QStringLiteral("/desktop 2.xml")));
    // The leftover was written without attributes, so a count of 0 shows that it has not been
    // overwritten.
    QCOMPARE(readManagerDoc(closedPath() + QStringLiteral("/desktop 1.xml")).documentElement().attributes().count(), 0);
    // Five children identify the first desktop, which held the default widgets; the second was
    // empty and must not have replaced it.
    QCOMPARE(readManagerDoc(closedPath() + QStringLiteral("/desktop.xml")).documentElement().childNodes().count(), 5);
}

void TestMdiManager::failedMoveIsReported()
{
    // Captured from before the start, so the count of 1 also shows that loading was silent.
    MessageCapture messages;
    // A folder in the way of the closed file.
    QVERIFY(QDir(closedPath()).mkpath(QStringLiteral("desktop.xml/inside")));
    MdiManager* manager = makeManager();
    manager->slot_tabCloseRequested(0);
    QCOMPARE(messages.errorCount(), 1);
    QVERIFY(messages.lastText().contains(desktopsPath() + QStringLiteral("/desktop.xml")));
    QVERIFY(messages.lastText().contains(closedPath() + QStringLiteral("/desktop.xml")));
    // After a failed move the desktop's file is still at its old place, so its content is not
    // lost.
    QVERIFY(QFile::exists(desktopsPath() + QStringLiteral("/desktop.xml")));
}

void TestMdiManager::locks()
{
    MessageCapture messages;
    MdiManager* manager = makeManager();
    manager->slot_newTabRequested();
    QVERIFY(manager->tabIcon(0).isNull());
    // Each kind of lock is put on a different tab, so both are shown to give an icon by
    // themselves. Setting a lock is followed by updateTabIcon(), which refreshes the tab.
    manager->desktopAt(0)->setLockedEditing(true);
    manager->updateTabIcon(0);
    manager->desktopAt(1)->setLockedClosing(true);
    manager->updateTabIcon(1);
    QVERIFY(!manager->tabIcon(0).isNull());
    QVERIFY(!manager->tabIcon(1).isNull());

    // The refused request reports the lock and leaves both tabs in place.
    manager->slot_tabCloseRequested(1);
    QCOMPARE(messages.lastText(), QStringLiteral("Desktop locked"));
    QCOMPARE(manager->count(), 2);
    // The editing lock does not keep a tab open.
    manager->slot_tabCloseRequested(0);
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("desktop 1")}));

    // Locks come back from the file with their icon.
    window.reset();
    // The home and the settings are still those of the first manager, so this start reads the file
    // which its exit left behind.
    MdiManager* again = makeManager();
    QCOMPARE(tabTexts(again), QStringList({QStringLiteral("desktop 1")}));
    QVERIFY(again->desktopAt(0)->isLockedClosing());
    QVERIFY(!again->tabIcon(0).isNull());
    again->desktopAt(0)->setLockedClosing(false);
    again->updateTabIcon(0);
    QVERIFY(again->tabIcon(0).isNull());
}

void TestMdiManager::detachedDesktopComesBackAsTab()
{
    MdiManager* manager = makeManager();
    manager->slot_newTabRequested();
    // Held as a pointer, because index 0 belongs to "desktop 1" once this desktop has left the
    // tabs.
    AbstractMdi* mdi = manager->desktopAt(0);
    // The flag is set before the desktop is handed over; tabOrderIsStored() keeps the same order
    // of calls.
    mdi->setStandalone(true);
    manager->showAsWindow(mdi);
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("desktop 1")}));
    QCOMPARE(manager->getDetachedDesktops(), QList<AbstractMdi*>({mdi}));
    // Tabs come first and windows after them, so "desktop" is now last although it was the first
    // tab.
    QCOMPARE(manager->allDesktopNames(), QStringList({"desktop 1", "desktop"}));
    auto* dialog = qobject_cast<QDialog*>(mdi->parentWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("desktop"));
    QCOMPARE(dialog->size(), manager->size());
    manager->raiseDetachedDesktops();

    // Closing the window does not close the desktop. It returns as the last tab, loses its
    // standalone flag and is saved, which the file's "0" confirms.
    dialog->close();
    QCOMPARE(tabTexts(manager), QStringList({"desktop 1", "desktop"}));
    QVERIFY(manager->getDetachedDesktops().isEmpty());
    QVERIFY(!mdi->isStandalone());
    const QDomElement root = readManagerDoc(desktopsPath() + QStringLiteral("/desktop.xml")).documentElement();
    QCOMPARE(root.attribute(QStringLiteral("standalone")), QStringLiteral("0"));
    // It is the same object as before, with its five default widgets still in it.
    QCOMPARE(mdi->getWidgets().size(), 5);
}

void TestMdiManager::standaloneDesktopOpensInItsWindow()
{
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/own.xml"),
                             "<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"1\" x=\"40\" y=\"60\" "
                             "w=\"700\" h=\"500\"/>"));
    // An ordinary desktop beside it shows that the flag is taken from each file separately.
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/tab.xml"), "<widgets standalone=\"0\"/>"));
    MdiManager* manager = makeManager();
    // Naming it at load wrote the file: the window's place is still the file's.
    QCOMPARE(
        readManagerDoc(desktopsPath() + QStringLiteral("/own.xml")).documentElement().attribute(QStringLiteral("x")),
        QStringLiteral("40"));
    QCOMPARE(tabTexts(manager), QStringList({QStringLiteral("tab")}));
    QCOMPARE(manager->getDetachedDesktops().size(), 1);
    AbstractMdi* own = manager->getDetachedDesktops().first();
    QCOMPARE(own->getDesktopName(), QStringLiteral("own"));
    // The geometry leaves out the window frame, so it can equal the numbers in the file: 40, 60,
    // 700 and 500.
    QCOMPARE(own->window()->geometry(), QRect(40, 60, 700, 500));

    // Written back with the window's place.
    own->slot_saveToFile(false);
    const QDomElement root = readManagerDoc(desktopsPath() + QStringLiteral("/own.xml")).documentElement();
    QCOMPARE(root.attribute(QStringLiteral("standalone")), QStringLiteral("1"));
    QCOMPARE(root.attribute(QStringLiteral("x")), QStringLiteral("40"));
    QCOMPARE(root.attribute(QStringLiteral("w")), QStringLiteral("700"));
}

// A window place near INT_MAX from a file: the desktop opens in a window of the default size.
void TestMdiManager::hugeWindowGetsTheDefault()
{
    // The right edge would be 2147483647 + 2147483647 - 1 = 4294967293, which does not fit into an
    // int. The graph inside carries the same values, so both the window's place and a widget's
    // place are tried.
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/own.xml"),
                             "<widgets standalone=\"1\" x=\"2147483647\" y=\"2147483647\" w=\"2147483647\" "
                             "h=\"2147483647\"><mainGraph x=\"2147483647\" y=\"2147483647\" w=\"2147483647\" "
                             "h=\"2147483647\"/></widgets>"));
    MdiManager* manager = makeManager();
    QCOMPARE(manager->getDetachedDesktops().size(), 1);
    AbstractMdi* own = manager->getDetachedDesktops().first();
    QCOMPARE(own->window()->size(), manager->size());
    // The widget is kept in spite of its impossible place; it is not dropped with the window's
    // values.
    QCOMPARE(own->getWidgets().size(), 1);
    // Saving has to cope with whatever places resulted, and must leave a readable file.
    own->slot_saveToFile(false);
    QCOMPARE(readManagerDoc(desktopsPath() + QStringLiteral("/own.xml")).documentElement().tagName(),
             QStringLiteral("widgets"));
}

void TestMdiManager::tabOrderIsStored()
{
    MdiManager* manager = makeManager();
    manager->slot_newTabRequested();
    manager->slot_newTabRequested();
    // Moving index 2 to 0 gives "desktop 2", "desktop", "desktop 1". Index 1 is then "desktop",
    // which is the one detached below, and two tabs stay behind.
    manager->tabBar()->moveTab(2, 0);
    AbstractMdi* detached = manager->desktopAt(1);
    detached->setStandalone(true);
    manager->showAsWindow(detached);
    QCOMPARE(tabTexts(manager), QStringList({"desktop 2", "desktop 1"}));
    // The order is stored when the manager goes, with the detached desktop after the tabs.
    window.reset();
    QCOMPARE(MySettings::instance().value(QStringLiteral("analyzeTabList")).toStringList(),
             QStringList({"desktop 2", "desktop 1", "desktop"}));

    // The next start follows it; the window comes back as a window.
    MdiManager* again = makeManager();
    QCOMPARE(tabTexts(again), QStringList({"desktop 2", "desktop 1"}));
    QCOMPARE(again->getDetachedDesktops().first()->getDesktopName(), QStringLiteral("desktop"));

    // With no tab left the stored order keeps its value.
    again->slot_tabCloseRequested(1);
    // The higher index was closed first, so this one still means the same tab.
    again->slot_tabCloseRequested(0);
    QCOMPARE(again->count(), 0);
    window.reset();
    // Both tabs were closed, yet their names remain: an exit without tabs does not write the list.
    QCOMPARE(MySettings::instance().value(QStringLiteral("analyzeTabList")).toStringList(),
             QStringList({"desktop 2", "desktop 1", "desktop"}));
}

void TestMdiManager::printIdsAreSmallestFree()
{
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/d.xml"), "<widgets/>"));
    MdiManager* manager = makeManager();
    auto* mdi = static_cast<AnalyzeMdi*>(manager->desktopAt(0));
    // Type 0 is the main graph and type 1 the user graph. Ids are counted for each type
    // separately, which is why the user graph below starts at 0 again.
    auto* first = static_cast<AbstractAMdiWidget*>(mdi->createWidget(0, QRect(0, 0, -1, -1), false));
    auto* second = static_cast<AbstractAMdiWidget*>(mdi->createWidget(0, QRect(0, 0, -1, -1), false));
    auto* user = static_cast<AbstractAMdiWidget*>(mdi->createWidget(1, QRect(0, 0, -1, -1), false));
    QCOMPARE(first->getPrintId(), 0);
    QCOMPARE(second->getPrintId(), 1);
    QCOMPARE(user->getPrintId(), 0);

    // Counted across desktops; a closed widget frees its number at once.
    manager->slot_newTabRequested();
    auto* other = static_cast<AnalyzeMdi*>(manager->desktopAt(1));
    QCOMPARE(static_cast<AbstractAMdiWidget*>(other->createWidget(0, QRect(), false))->getPrintId(), 2);
    // This closes the holder of 0 while 1 and 2 stay in use, so the next main graph fills the gap,
    // even on another desktop. The pointer must not be used afterwards.
    first->closeSubWindow();
    QCOMPARE(static_cast<AbstractAMdiWidget*>(other->createWidget(0, QRect(), false))->getPrintId(), 0);
    QVERIFY(qobject_cast<AMdiImage*>(mdi->createWidget(5, QRect(), false)));
    // Types run from 0 to 5; the numbers on either side give null and no widget.
    QVERIFY(!mdi->createWidget(6, QRect(), false));
    QVERIFY(!mdi->createWidget(-1, QRect(), false));

    // A file's print id wins over the fresh one; a pasted one keeps the fresh one.
    mdi->loadFromXml(QStringLiteral("<widgets><mainGraph x=\"0\" y=\"0\" w=\"300\" h=\"200\">"
                                    "<setup printId=\"7\"/></mainGraph></widgets>"));
    QCOMPARE(printIds(mdi).last(), 7);
    // The pasted format differs from the file's: the widget's kind stands in attributes, and
    // mdiType 1 marks it as coming from an analysis desktop.
    QVERIFY(mdi->canPaste(QStringLiteral("<widgets><widget mdiType=\"1\"/></widgets>")));
    mdi->pasteWidgets(QStringLiteral("<widgets><widget mdiType=\"1\" widgetType=\"0\" x=\"0\" y=\"0\" w=\"300\" "
                                     "h=\"200\" printId=\"7\"/></widgets>"),
                      QPoint(0, 0));
    // Main graphs hold 0, 1, 2 and 7 at this point, so the smallest free number is 3, and the 7 in
    // the pasted text is ignored.
    QCOMPARE(printIds(mdi).last(), 3);

    // 0..999 taken: 1000.
    for (AbstractMdiWidget* widget : mdi->getWidgets())
        if (widget->getWidgetType() == 1)
            static_cast<AbstractAMdiWidget*>(widget)->setPrintId(5);
    // The user graph that already exists was given 5 just above, so the loop leaves 5 out.
    // Together they occupy 0 to 999 without a gap or a duplicate.
    for (int i = 0; i < 1000; ++i)
        if (i != 5)
            static_cast<AbstractAMdiWidget*>(mdi->createWidget(1, QRect(), false))->setPrintId(i);
    QCOMPARE(mdi->nextFreePrintId(1), 1000);
}

void TestMdiManager::duplicateIsRenumbered()
{
    MdiManager* manager = makeManager();
    const QString original = desktopsPath() + QStringLiteral("/desktop.xml");
    // The file exists already, as the default desktop is written at start. The last argument asks
    // for fresh print ids.
    AbstractMdi* copy = manager->createDesktop(QStringLiteral("copy"), original, true);
    // The default holds one widget of each type, all 0: the copy takes 1.
    QCOMPARE(printIds(copy), QList<int>({1, 1, 1, 1, 1}));
    // Renumbering the copy must not touch the desktop that it was made from.
    QCOMPARE(printIds(manager->desktopAt(0)), QList<int>({0, 0, 0, 0, 0}));
    AbstractMdi* plain = manager->createDesktop(QStringLiteral("plain"), original, false);
    // Without renumbering the file's ids are kept, even though another desktop is using the same
    // ones.
    QCOMPARE(printIds(plain), QList<int>({0, 0, 0, 0, 0}));
}

void TestMdiManager::menuWidgetLandsOnTheGrid()
{
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/d.xml"), "<widgets/>"));
    MdiManager* manager = makeManager();
    // The menu is opened on a window that is on screen, so the wait comes first.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    AbstractMdi* mdi = manager->desktopAt(0);
    const QStringList entries
        = runManagerMenu([&]() { mdi->slot_contextMenu(QPoint(63, 38)); }, QStringLiteral("New main graph"));
    // The whole list is compared, so an added, missing or moved entry fails as well.
    QCOMPARE(entries,
             QStringList({"New main graph", "New user graph", "New result table", "New color map", "New XY table",
                          "New image"}));
    QCOMPARE(mdi->getWidgets().size(), 1);
    const QMdiSubWindow* subWindow = mdi->getWidgets().first()->getSubWindow();
    // The click at (63, 38) lands at (60, 40): each coordinate goes to the nearest grid line, down
    // for 63 and up for 38. Cutting off instead would have put the second one above 38.
    QCOMPARE(subWindow->pos(), QPoint(60, 40));
    // The menu gives no size, so the new widget takes its own size hint.
    QCOMPARE(subWindow->size(), mdi->getWidgets().first()->sizeHint());
    QVERIFY(subWindow->windowFlags() & Qt::FramelessWindowHint);
    // The window's state reaches the file by this save; the checks below read what it wrote.
    mdi->slot_saveToFile(false);
    const QDomElement element
        = readManagerDoc(desktopsPath() + QStringLiteral("/d.xml")).documentElement().firstChildElement();
    QCOMPARE(element.tagName(), QStringLiteral("mainGraph"));
    QCOMPARE(element.attribute(QStringLiteral("stayOnTop")), QStringLiteral("0"));
    QCOMPARE(element.firstChildElement(QStringLiteral("setup")).attribute(QStringLiteral("printId")),
             QStringLiteral("0"));
}

void TestMdiManager::freeAreaShowsPictureThenWindowColour()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // PNG keeps colours without loss, so the pixels can be compared exactly.
    const QString picture = home->path() + QStringLiteral("/picture.png");
    QVERIFY(image.save(picture));
    QVERIFY(writeManagerFile(desktopsPath() + QStringLiteral("/d.xml"),
                             "<widgets><mainGraph x=\"600\" y=\"100\" w=\"300\" h=\"200\"><setup/></mainGraph>"
                             "<mainGraph x=\"2000\" y=\"1500\" w=\"300\" h=\"200\"><setup/></mainGraph></widgets>"));
    MdiManager* manager = makeManager();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    AbstractMdi* mdi = manager->desktopAt(0);
    // Set after loading, since the file written above names no background.
    mdi->setBackground(picture);
    // The same fallback as the expected free area: the application's colour if one is set, else
    // that of the palette.
    const QColor windowColour
        = AppColors::windowColor.isValid() ? AppColors::windowColor : mdi->palette().window().color();

    // The points sit on the picture's borders. With 400 by 300 pixels, (399, 299) is its last one,
    // while (400, 10) and (10, 300) are the first beyond each edge. The point (550, 400) lies
    // outside both ways, and the nearer graph begins at x = 600, so it covers none of them. A
    // failed comparison leaves just this lambda, and the test goes on.
    const auto check = [&]() {
        const QImage shown = mdi->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(10, 10), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(399, 299), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(400, 10), windowColour);
        QCOMPARE(shown.pixelColor(10, 300), windowColour);
        QCOMPARE(shown.pixelColor(550, 400), windowColour);
    };
    check();
    // The graph at (2000, 1500) lies far outside the view and creates the scroll range. The range
    // can arrive late, so it is waited for.
    QTRY_VERIFY(mdi->verticalScrollBar()->maximum() > 50);
    mdi->verticalScrollBar()->setValue(50);
    // The same points have to show the same colours after scrolling by 50: the picture stays with
    // the view and does not move with the widgets.
    check();
}

VARNIX_TEST_MAIN(TestMdiManager)
#include "tst_mdimanager.moc"
