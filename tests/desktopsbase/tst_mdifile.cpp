/*
 * Saves, loads, copies and pastes small desktops and checks the resulting XML, widget geometry,
 * flags and undo list. Files live in a temporary folder declared before the desktops, so it
 * outlasts them. setDesktopName gives a desktop its file and writes it at once; the tests then
 * read that file as plain XML or load it into a second desktop. Faulty input is written with
 * writeText or handed over directly as text. Where a debug message is expected, ignoreMessage has
 * to come before the call that causes it.
 */
#include "TestMain.h"

// The desktop file and the clipboard form: what a desktop writes, what it reads
// back, how pasting places widgets and when the undo history grows.

#include "TestMdi.h"
#include "TestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QFile>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// A file that can't be opened and one that can't be parsed both give a null element. Its tag name
// and attributes are empty, so the comparisons in the tests fail instead of crashing.
QDomElement readDesktopRoot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    if (!doc.setContent(file.readAll()))
        return {};
    return doc.documentElement();
}

QStringList attributeNames(const QDomElement& element)
{
    QStringList names;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        names.append(attributes.item(i).nodeName());
    // A QDomNamedNodeMap has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    names.sort();
    return names;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as a failure too. The file is closed when the function returns, so the
    // text is on disk before a desktop loads it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class TestMdiFile : public QObject
{
    Q_OBJECT

private slots:
    void emptyDesktopWritesOnlyTheFlags();
    void tooManyWidgetsAreRefused();
    void widgetsAreWrittenInCreationOrder();
    void rootAttributesAreRead_data();
    void rootAttributesAreRead();
    void unknownElementsAndTypesWithoutClassAreSkipped();
    void scrolledPositionsAreContentCoordinates();
    void failedWriteKeepsFileAndHistory();
    void copyAndPasteKeepTheArrangement();
    void fragmentsOfOtherFamiliesOfferNoPaste_data();
    void fragmentsOfOtherFamiliesOfferNoPaste();
    void undoHistoryGrowsOnlyWithTimedWrites();
    void extremeGeometryLoadsAndPastes();
    void everyEncodingLoadsAsUtf8_data();
    void everyEncodingLoadsAsUtf8();
    void unknownEncodingLeavesTheFile();
    void invalidBytesReadAsBroken_data();
    void invalidBytesReadAsBroken();
};

void TestMdiFile::emptyDesktopWritesOnlyTheFlags()
{
    TestUtil::TemporaryHome home;
    TestDesktop desk(home.path());
    // Naming the desktop is what writes the file; there is no separate save here.
    desk.mdi->setDesktopName(QStringLiteral("empty"));

    const QDomElement root = readDesktopRoot(home.path() + QStringLiteral("/empty.xml"));
    QCOMPARE(root.tagName(), QStringLiteral("widgets"));
    QCOMPARE(
        attributeNames(root),
        QStringList({QStringLiteral("lockedClosing"), QStringLiteral("lockedEditing"), QStringLiteral("standalone")}));
    QCOMPARE(root.attribute(QStringLiteral("lockedEditing")), QStringLiteral("0"));
    QVERIFY(root.firstChildElement().isNull());
    // The write caused by naming is not a step to undo.
    QVERIFY(desk.mdi->getUndoList().isEmpty());

    QFile file(home.path() + QStringLiteral("/empty.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().startsWith("<?xml"));
}

void TestMdiFile::widgetsAreWrittenInCreationOrder()
{
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/d.xml");
    {
        // The desktop lives in its own block, so the file is read after the desktop is gone. The
        // first widget lies to the right of and below the second, so an order by position would
        // differ from the order of creation that is checked.
        TestDesktop desk(home.path());
        desk.add(QRect(300, 100, 200, 150), QStringLiteral("first"));
        desk.add(QRect(0, 0, 120, 80), QStringLiteral("second"));
        desk.mdi->createWidget(0, QRect(40, 40, 100, 100), true);
        desk.mdi->setDesktopName(QStringLiteral("d"));
    }
    const QDomElement root = readDesktopRoot(path);
    QDomElement e = root.firstChildElement();
    QCOMPARE(e.tagName(), QStringLiteral("testWidget"));
    QCOMPARE(e.attribute(QStringLiteral("x")), QStringLiteral("300"));
    QCOMPARE(e.attribute(QStringLiteral("y")), QStringLiteral("100"));
    QCOMPARE(e.attribute(QStringLiteral("w")), QStringLiteral("200"));
    QCOMPARE(e.attribute(QStringLiteral("h")), QStringLiteral("150"));
    QCOMPARE(e.attribute(QStringLiteral("stayOnTop")), QStringLiteral("0"));
    QCOMPARE(e.firstChildElement(QStringLiteral("setup")).attribute(QStringLiteral("label")), QStringLiteral("first"));
    e = e.nextSiblingElement();
    QCOMPARE(e.firstChildElement(QStringLiteral("setup")).attribute(QStringLiteral("label")), QStringLiteral("second"));
    e = e.nextSiblingElement();
    QCOMPARE(e.attribute(QStringLiteral("stayOnTop")), QStringLiteral("1"));
    QVERIFY(e.nextSiblingElement().isNull());

    // Read back: same widgets, same places, same setups.
    TestDesktop again(home.path());
    QVERIFY(again.mdi->loadFromFile(path));
    QCOMPARE(again.mdi->getWidgets().size(), 3);
    const auto* first = static_cast<TestMdiWidget*>(again.mdi->getWidgets().at(0));
    QCOMPARE(first->getSubWindow()->geometry(), QRect(300, 100, 200, 150));
    QCOMPARE(first->label, QStringLiteral("first"));
    QVERIFY(again.mdi->getWidgets().at(2)->getSubWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Loading must not leave an undo step that leads back to the empty desktop.
    QVERIFY(again.mdi->getUndoList().isEmpty());
}

void TestMdiFile::rootAttributesAreRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("lockedEditing");
    QTest::addColumn<bool>("lockedClosing");
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<QRect>("windowRect");

    // The older single attribute wins over the two newer ones, even where these say 0.
    QTest::newRow("old lock sets both") << QByteArray("<widgets locked=\"1\" lockedEditing=\"0\" lockedClosing=\"0\"/>")
                                        << true << true << false << QRect();
    QTest::newRow("separate locks") << QByteArray("<widgets lockedEditing=\"1\" lockedClosing=\"0\" standalone=\"0\"/>")
                                    << true << false << false << QRect();
    // A flag is off at 0 and on at other numbers, negative ones included.
    QTest::newRow("any non-zero") << QByteArray("<widgets lockedEditing=\"0\" lockedClosing=\"-3\"/>") << false << true
                                  << false << QRect();
    QTest::newRow("standalone window") << QByteArray(
        "<widgets standalone=\"1\" x=\"10\" y=\"20\" w=\"300\" h=\"200\"/>")
                                       << false << false << true << QRect(10, 20, 300, 200);
    // "yes" is no number and 99999999999 doesn't fit into 32 bits; both count as 0, so neither
    // lock is set.
    QTest::newRow("malformed numbers") << QByteArray("<widgets lockedEditing=\"yes\" lockedClosing=\"99999999999\"/>")
                                       << false << false << false << QRect();
    // Sums of such numbers would overflow: kept within a million pixels.
    QTest::newRow("window near INT_MAX") << QByteArray(
        "<widgets standalone=\"1\" x=\"2147483647\" y=\"-2147483648\" w=\"2147483647\" h=\"2147483600\"/>")
                                         << false << false << true << QRect(1000000, -1000000, 1000000, 1000000);
    // The test first loads a text with all flags set, so the rows from here that can't be read
    // also check that a failed load clears the old flags.
    QTest::newRow("not a desktop text") << QByteArray("<widgets lockedEditing=\"1\"") << false << false << false
                                        << QRect();
    QTest::newRow("other root") << QByteArray("<desktop lockedEditing=\"1\"/>") << false << false << false << QRect();
    // The root is well formed and sets both locks, so false shows that the declaration alone gets
    // the whole text refused.
    QTest::newRow("declares entities") << QByteArray(
        "<!DOCTYPE widgets [<!ENTITY one \"1\">]><widgets lockedEditing=\"1\" lockedClosing=\"1\"/>")
                                       << false << false << false << QRect();
    // A declaration quoted in a comment or a CDATA section declares nothing.
    QTest::newRow("entity declaration in a comment")
        << QByteArray("<!-- <!DOCTYPE x [<!ENTITY y \"z\">]> --><widgets lockedEditing=\"1\" lockedClosing=\"1\"/>")
        << true << true << false << QRect();
    QTest::newRow("entity declaration in CDATA") << QByteArray(
        "<widgets lockedEditing=\"1\"><note><![CDATA[<!DOCTYPE x [<!ENTITY y \"z\">]>]]></note></widgets>")
                                                 << true << false << false << QRect();
    // The markup is balanced and valid, so the depth alone is the reason for refusal. The root's
    // locks must not be taken over before the nesting is noticed.
    QTest::newRow("nested 200000 deep") << "<widgets lockedEditing=\"1\" lockedClosing=\"1\">"
            + QByteArray("<widget>").repeated(200000) + QByteArray("</widget>").repeated(200000) + "</widgets>"
                                        << false << false << false << QRect();
}

void TestMdiFile::rootAttributesAreRead()
{
    QFETCH(QByteArray, text);
    TestUtil::TemporaryHome home;
    TestDesktop desk(home.path());
    // Flags left over from before are replaced by what the text says.
    desk.mdi->loadFromXml(QStringLiteral("<widgets lockedEditing=\"1\" lockedClosing=\"1\" standalone=\"1\"/>"));
    // The text above carries no window position, so the rectangle is reset by hand to start each
    // row from the same state.
    desk.mdi->setWindowRect(QRect());
    desk.mdi->loadFromXml(QString::fromUtf8(text));
    // QTEST fetches the expected value from the named column itself, which is why `text` alone is
    // fetched at the top.
    QTEST(desk.mdi->isLockedEditing(), "lockedEditing");
    QTEST(desk.mdi->isLockedClosing(), "lockedClosing");
    QTEST(desk.mdi->isStandalone(), "standalone");
    QTEST(desk.mdi->getWindowRect(), "windowRect");
}

// A desktop is one screen; thousands of widgets kept the window busy for
// minutes. Past 200 the desktop is refused (and its file set aside by the manager).
void TestMdiFile::tooManyWidgetsAreRefused()
{
    // The two numbers sit on either side of the limit: 200 widgets load, 201 don't.
    for (int n : {200, 201}) {
        TestUtil::TemporaryHome home;
        QByteArray text = "<widgets>";
        // The widgets repeat after 50 places: i % 50 * 10 runs from 0 to 490, so the positions
        // stay small and only the count is tested.
        for (int i = 0; i < n; ++i)
            text += "<testWidget x=\"" + QByteArray::number(i % 50 * 10)
                + "\" y=\"0\" w=\"100\" h=\"100\"><setup label=\"a\"/></testWidget>";
        text += "</widgets>";
        TestDesktop desk(home.path());
        // An announced message that doesn't arrive fails the test, so it is announced for the
        // refused case alone.
        if (n > 200)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("holds 201 widgets.*at most 200")));
        QCOMPARE(desk.mdi->loadFromXml(QString::fromUtf8(text)), n <= 200);
        // A refused desktop stays empty; it does not keep the first 200.
        QCOMPARE(int(desk.mdi->getWidgets().size()), n <= 200 ? n : 0);
    }
}

void TestMdiFile::unknownElementsAndTypesWithoutClassAreSkipped()
{
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/in.xml");
    // Three elements are skipped for different reasons: "gauge" is no known key, "noClass" is
    // known but createWidget returns null for it, and "TestWidget" differs from the real key in
    // its capital letter. The fourth is kept although its y is no number, which reads as 0, and
    // its missing stayOnTop counts as off.
    QVERIFY(writeText(path,
                      "<widgets>\n"
                      " <gauge x=\"0\" y=\"0\" w=\"100\" h=\"100\"><setup label=\"gauge\"/></gauge>\n"
                      " <noClass x=\"0\" y=\"0\" w=\"100\" h=\"100\"><setup/></noClass>\n"
                      " <TestWidget x=\"0\" y=\"0\" w=\"100\" h=\"100\"><setup/></TestWidget>\n"
                      " <testWidget x=\"20\" y=\"x\" w=\"100\" h=\"100\"><setup label=\"kept\"/></testWidget>\n"
                      "</widgets>\n"));
    TestDesktop desk(home.path());
    QVERIFY(desk.mdi->loadFromFile(path));
    QCOMPARE(desk.mdi->getWidgets().size(), 1);
    const auto* widget = static_cast<TestMdiWidget*>(desk.mdi->getWidgets().first());
    QCOMPARE(widget->label, QStringLiteral("kept"));
    QCOMPARE(widget->getSubWindow()->pos(), QPoint(20, 0));
    QVERIFY(!(widget->getSubWindow()->windowFlags() & Qt::WindowStaysOnTopHint));

    // A missing file is reported, but unlike an unreadable text it leaves the present widgets
    // alone.
    QVERIFY(!desk.mdi->loadFromFile(home.path() + QStringLiteral("/missing.xml")));
    QCOMPARE(desk.mdi->getWidgets().size(), 1);
}

// A subwindow's position is relative to the visible part, while the file stores the place in the
// whole content. The scroll offset has to be added on saving, or a desktop saved while scrolled
// would come back shifted.
void TestMdiFile::scrolledPositionsAreContentCoordinates()
{
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/scrolled.xml");
    {
        TestDesktop desk(home.path(), 1, QSize(500, 400));
        desk.add(QRect(0, 0, 200, 150), QStringLiteral("near"));
        // This widget ends at x = 1100 in a window 500 wide, which gives the scroll bar the range
        // the test needs.
        desk.add(QRect(900, 0, 200, 150), QStringLiteral("far"));
        QVERIFY(QTest::qWaitForWindowExposed(&desk.host));
        // The range is updated after the window is laid out, so the test waits for it; setValue
        // would otherwise be cut to a smaller maximum.
        QTRY_VERIFY(desk.mdi->horizontalScrollBar()->maximum() >= 200);
        desk.mdi->horizontalScrollBar()->setValue(200);
        QCOMPARE(desk.mdi->getWidgets().first()->getSubWindow()->pos(), QPoint(-200, 0));
        desk.mdi->setDesktopName(QStringLiteral("scrolled"));
        // Scrolled by 200, the widget stands at -200 on screen, and -200 + 200 = 0 is stored.
        QCOMPARE(readDesktopRoot(path).firstChildElement().attribute(QStringLiteral("x")), QStringLiteral("0"));

        // A widget seen at the viewport's left edge lies 200 px into the content.
        desk.mdi->getWidgets().first()->getSubWindow()->move(0, 0);
        desk.mdi->slot_saveToFile(false);
        QCOMPARE(readDesktopRoot(path).firstChildElement().attribute(QStringLiteral("x")), QStringLiteral("200"));
        // The clipboard form must use the same content coordinates as the file.
        const QString clip = desk.mdi->getWidgets().first()->toXml();
        QVERIFY(clip.contains(QStringLiteral("x=\"200\"")));
    }
    TestDesktop fresh(home.path(), 1, QSize(500, 400));
    QVERIFY(fresh.mdi->loadFromFile(path));
    // The new desktop starts unscrolled, so the stored 200 is also the position on screen.
    QCOMPARE(fresh.mdi->horizontalScrollBar()->value(), 0);
    QCOMPARE(fresh.mdi->getWidgets().first()->getSubWindow()->pos(), QPoint(200, 0));
}

void TestMdiFile::failedWriteKeepsFileAndHistory()
{
    TestUtil::TemporaryHome home;
    // A parent folder that is a regular file cannot take the file, even for root.
    const QString blocker = home.path() + QStringLiteral("/blocker");
    QVERIFY(writeText(blocker, "x"));
    TestDesktop desk(home.path());
    desk.add(QRect(0, 0, 100, 100));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Error writing mdi.xml file")));
    // The file becomes blocker/inside.xml below a regular file, so opening it must fail. The
    // result isn't checked here; the expected message stands in for it.
    desk.mdi->setDesktopName(QStringLiteral("blocker/inside"));
    // One ignoreMessage covers one message, so the second failing write needs its own.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Error writing mdi.xml file")));
    // Saving with true would normally add to the undo history, so the empty list below shows that
    // a failed write adds nothing.
    QVERIFY(!desk.mdi->slot_saveToFile(true));
    QVERIFY(desk.mdi->getUndoList().isEmpty());

    // A good file stays whole when a later write fails.
    const QString good = home.path() + QStringLiteral("/good.xml");
    QVERIFY(writeText(good, "<widgets lockedEditing=\"1\" lockedClosing=\"0\" standalone=\"0\"/>"));
    TestDesktop other(home.path());
    QVERIFY(other.mdi->loadFromFile(good));
    QVERIFY(QFile::remove(good));
    // A folder takes the place of the file. With a subfolder inside it isn't empty, so it can't be
    // replaced by renaming a new file over it either.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("good.xml/sub")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Error writing mdi.xml file")));
    QVERIFY(!other.mdi->slot_saveToFile(true));
    QVERIFY(QFileInfo(good).isDir());
    QVERIFY(other.mdi->getUndoList().isEmpty());
    QVERIFY(QDir(good).removeRecursively());
}

// Pasting moves the selected widgets as a group so that the upper left one lands on the given
// point. From a at (100, 50) to b at (400, 250) is 300 by 200, so with a at (30, 20) b must land
// at (330, 220). The widget between them is not selected and must not be in the copy.
void TestMdiFile::copyAndPasteKeepTheArrangement()
{
    TestUtil::TemporaryHome home;
    TestDesktop source(home.path());
    TestMdiWidget* a = source.add(QRect(100, 50, 200, 150), QStringLiteral("a"));
    source.add(QRect(250, 50, 100, 100), QStringLiteral("not selected"));
    TestMdiWidget* b = source.add(QRect(400, 250, 120, 90), QStringLiteral("b"));
    a->setSelected(true);
    b->setSelected(true);
    source.mdi->slot_copyWidgets();
    const QString clip = QApplication::clipboard()->text();
    QVERIFY(clip.startsWith(QStringLiteral("<widgets>\n<widget")));
    QVERIFY(clip.endsWith(QStringLiteral("</widgets>")));

    TestDesktop target(home.path());
    QVERIFY(target.mdi->canPaste(clip));
    // The print id of the copy is dropped: the new widget keeps its own.
    QString withPrintId = clip;
    // The space in the search text keeps the opening <widgets> tag from being changed.
    withPrintId.replace(QStringLiteral("<widget "), QStringLiteral("<widget printId=\"7\" "));
    const QList<AbstractMdiWidget*> pasted = target.mdi->pasteWidgets(withPrintId, QPoint(30, 20));
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(pasted.at(0)->getSubWindow()->geometry(), QRect(30, 20, 200, 150));
    QCOMPARE(pasted.at(1)->getSubWindow()->geometry(), QRect(330, 220, 120, 90));
    QCOMPARE(static_cast<TestMdiWidget*>(pasted.at(1))->label, QStringLiteral("b"));
    QVERIFY(!static_cast<TestMdiWidget*>(pasted.at(0))->loadedAttributes.contains(QStringLiteral("printId")));
    // Shows that the list was really filled, so that the missing printId above means something.
    QVERIFY(static_cast<TestMdiWidget*>(pasted.at(0))->loadedAttributes.contains(QStringLiteral("label")));
    // Pasting has to start the save timer, or the new widgets would not reach the file by
    // themselves.
    QVERIFY(target.mdi->getSaveTimer()->isActive());

    // One widget from its own menu: no line feed after the opening tag.
    a->slot_copyWidgetToClipboard();
    QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("<widgets><widget")));
    QVERIFY(target.mdi->canPaste(QApplication::clipboard()->text()));
}

// TestDesktop uses mdiType 1 unless told otherwise, so 0 is a fragment of another family. The
// clipboard form also calls its elements "widget"; the type key as a tag belongs to the desktop
// file.
void TestMdiFile::fragmentsOfOtherFamiliesOfferNoPaste_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("other mdiType") << QStringLiteral("<widgets><widget mdiType=\"0\" widgetType=\"0\"/></widgets>");
    QTest::newRow("no widget element") << QStringLiteral("<widgets><testWidget mdiType=\"1\"/></widgets>");
    QTest::newRow("plain text") << QStringLiteral("hello");
    QTest::newRow("empty") << QString();
    QTest::newRow("desktop file") << QStringLiteral("<widgets lockedEditing=\"0\"/>");
    // Clipboard text is outside input: a fragment declaring entities is no fragment.
    QTest::newRow("declares entities") << QStringLiteral(
        "<!DOCTYPE widgets [<!ENTITY e \"x\">]><widgets><widget mdiType=\"1\" widgetType=\"0\"/></widgets>");
}

void TestMdiFile::fragmentsOfOtherFamiliesOfferNoPaste()
{
    QFETCH(QString, text);
    TestUtil::TemporaryHome home;
    TestDesktop desk(home.path());
    QVERIFY(!desk.mdi->canPaste(text));
    // pasteWidgets has to refuse the text on its own, as a caller may not have asked canPaste
    // first.
    QVERIFY(desk.mdi->pasteWidgets(text, QPoint(0, 0)).isEmpty());
    QVERIFY(desk.mdi->getWidgets().isEmpty());
}

void TestMdiFile::undoHistoryGrowsOnlyWithTimedWrites()
{
    TestUtil::TemporaryHome home;
    TestDesktop desk(home.path());
    desk.mdi->setDesktopName(QStringLiteral("undo"));
    // Switching the lock on and off leaves the history empty, just as naming does.
    desk.mdi->setLockedEditing(true);
    desk.mdi->setLockedEditing(false);
    QVERIFY(desk.mdi->getUndoList().isEmpty());

    desk.add(QRect(0, 0, 100, 100));
    // The timer is started by hand, and the write at its end adds the one entry. The check is
    // repeated because the timer needs the event loop to run.
    desk.mdi->getSaveTimer()->start();
    QTRY_COMPARE(desk.mdi->getUndoList().size(), 1);
    QVERIFY(desk.mdi->getUndoList().first().contains(QStringLiteral("testWidget")));
}

// Positions and sizes near INT_MAX from a file or the clipboard: no overflow in
// placing, pasting or writing them back.
void TestMdiFile::extremeGeometryLoadsAndPastes()
{
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/extreme.xml");
    QVERIFY(writeText(path,
                      "<widgets>\n"
                      " <testWidget x=\"2147483647\" y=\"-2147483648\" w=\"2147483647\" h=\"-2147483648\">"
                      "<setup label=\"far\"/></testWidget>\n"
                      " <testWidget x=\"10\" y=\"10\" w=\"100\" h=\"100\"><setup label=\"near\"/></testWidget>\n"
                      "</widgets>\n"));
    TestDesktop desk(home.path());
    QVERIFY(desk.mdi->loadFromFile(path));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
    // The far widget must not disturb its neighbour, which keeps its exact place.
    QCOMPARE(desk.mdi->getWidgets().at(1)->getSubWindow()->geometry(), QRect(10, 10, 100, 100));
    for (AbstractMdiWidget* widget : desk.mdi->getWidgets())
        widget->setSelected(true);
    desk.mdi->slot_copyWidgets();
    const QString clip = QApplication::clipboard()->text();
    QVERIFY(desk.mdi->canPaste(clip));
    // The copy holds one widget at 10 and one far out, so moving the group to the paste point
    // works with very large distances.
    QCOMPARE(desk.mdi->pasteWidgets(clip, QPoint(30, 20)).size(), 2);
    // From -2147483648 to 2147483647 is a distance of 4294967295, which doesn't fit into a 32-bit
    // int. The second widget has no size at all and must still be pasted.
    const QString pasted
        = QStringLiteral("<widgets><widget mdiType=\"1\" widgetType=\"0\" x=\"-2147483648\" "
                         "y=\"2147483647\" w=\"2147483647\" h=\"2147483647\"/>"
                         "<widget mdiType=\"1\" widgetType=\"0\" x=\"2147483647\" y=\"0\"/></widgets>");
    QCOMPARE(desk.mdi->pasteWidgets(pasted, QPoint(5, 5)).size(), 2);
    // Writing the positions back adds up large numbers once more.
    QVERIFY(desk.mdi->toXml().startsWith(QStringLiteral("<widgets")));
}

namespace {

const QString encodedDesktop = QString::fromUtf8(
    "<widgets lockedEditing=\"1\" lockedClosing=\"0\" standalone=\"0\">\n"
    " <testWidget x=\"40\" y=\"20\" w=\"200\" h=\"150\" stayOnTop=\"1\"><setup label=\"Leistung \u00e9 "
    "\u00b0C\"/></testWidget>\n"
    " <testWidget x=\"300\" y=\"100\" w=\"120\" h=\"80\" stayOnTop=\"0\"><setup label=\"Stra\u00dfe\"/></testWidget>\n"
    "</widgets>\n");

} // namespace

// A desktop file in any encoding a reader takes loads as its UTF-8 copy does.
void TestMdiFile::everyEncodingLoadsAsUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One row per encoding, named after it, so a failure tells which one was misread.
    for (const auto& [name, bytes] : TestUtil::xmlEncodings(encodedDesktop))
        QTest::newRow(name.constData()) << bytes;
}

void TestMdiFile::everyEncodingLoadsAsUtf8()
{
    QFETCH(QByteArray, bytes);
    TestUtil::TemporaryHome home;
    const QString plainPath = home.path() + QStringLiteral("/plain.xml");
    const QString path = home.path() + QStringLiteral("/encoded.xml");
    QVERIFY(writeText(plainPath, encodedDesktop.toUtf8()));
    QVERIFY(writeText(path, bytes));
    // The UTF-8 copy is loaded as a reference. Comparing toXml() covers positions and flags, and
    // the labels are checked against fixed texts too, since both desktops could be wrong in the
    // same way.
    TestDesktop plain(home.path());
    QVERIFY(plain.mdi->loadFromFile(plainPath));
    TestDesktop desk(home.path());
    QVERIFY2(desk.mdi->loadFromFile(path), qPrintable(desk.mdi->loadError()));
    QCOMPARE(desk.mdi->getWidgets().size(), 2);
    QCOMPARE(static_cast<TestMdiWidget*>(desk.mdi->getWidgets().at(0))->label,
             QString::fromUtf8("Leistung \u00e9 \u00b0C"));
    QCOMPARE(static_cast<TestMdiWidget*>(desk.mdi->getWidgets().at(1))->label, QString::fromUtf8("Stra\u00dfe"));
    QVERIFY(desk.mdi->isLockedEditing());
    QCOMPARE(desk.mdi->toXml(), plain.mdi->toXml());
}

// A declared encoding no decoder knows: nothing is read, the message names the
// encoding, and the desktop has no file, so nothing is written over it.
void TestMdiFile::unknownEncodingLeavesTheFile()
{
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/odd.xml");
    const QByteArray bytes = TestUtil::xmlInUnknownEncoding(encodedDesktop);
    QVERIFY(writeText(path, bytes));
    {
        // The block destroys the desktop before the file is compared, so a write during its
        // destruction would be noticed as well.
        TestDesktop desk(home.path());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(TestUtil::unknownXmlEncoding));
        QVERIFY(!desk.mdi->loadFromFile(path));
        QVERIFY(desk.mdi->loadFailedOnEncoding());
        QVERIFY2(desk.mdi->loadError().contains(TestUtil::unknownXmlEncoding), qPrintable(desk.mdi->loadError()));
        QVERIFY(desk.mdi->getWidgets().isEmpty());
        QVERIFY(desk.mdi->getFileName().isEmpty());
        // The desktop has no file name now, so even a direct save must do nothing.
        desk.mdi->slot_saveToFile(true);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Also rules out that the save put a file under some other name into the folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("odd.xml")});
}

// Bytes not valid in their encoding: nothing is read and the message says so,
// but unlike an unknown encoding the file stays the desktop's, as a broken one
// does, for the manager to set it aside before the empty desktop is saved.
void TestMdiFile::invalidBytesReadAsBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The bad bytes go between the two texts, inside the label, so the markup around them is sound
    // and the decoding is the one thing that can fail.
    for (const auto& [name, bytes] :
         TestUtil::xmlInvalidBytes(QStringLiteral("<widgets><testWidget x=\"0\" y=\"0\" w=\"9\" h=\"9\">"
                                                  "<setup label=\"Stra"),
                                   QStringLiteral("e\"/></testWidget></widgets>")))
        QTest::newRow(name.constData()) << bytes;
}

void TestMdiFile::invalidBytesReadAsBroken()
{
    QFETCH(QByteArray, bytes);
    TestUtil::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/bad.xml");
    QVERIFY(writeText(path, bytes));
    TestDesktop desk(home.path());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("not valid")));
    QVERIFY(!desk.mdi->loadFromFile(path));
    // This flag and the file name checked at the end tell the two failures apart: here the desktop
    // keeps its path, after an unknown encoding it has none.
    QVERIFY(!desk.mdi->loadFailedOnEncoding());
    QVERIFY2(desk.mdi->loadError().contains(QStringLiteral("not valid")), qPrintable(desk.mdi->loadError()));
    QVERIFY(desk.mdi->getWidgets().isEmpty());
    QCOMPARE(desk.mdi->getFileName(), path);
}

VARNIX_TEST_MAIN(TestMdiFile)
#include "tst_mdifile.moc"
