/*
 * Drives the desktop manager's tab menu the way a user would and checks the result in the tabs,
 * the desktop objects and the files on disk. Each test lets makeManager() write desktop files and
 * open them, then calls runMenu(), which opens the menu, records its entries and triggers one of
 * them. Menus and dialogs block their caller, so whatever answers them is set up before the call:
 * timers for menus and input dialogs, a replaced runner for file dialogs, a replaced downloader
 * for the server. init() and cleanup() give each test its own temporary home, settings singleton
 * and manager.
 */
#include "TestMain.h"

// The desktop manager's tab menu: its entries by tab state and what each entry
// does to the tabs, the windows and the desktop files.

#include "TestUtil.h"

#include "analysis/AbstractAMdiWidget.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "desktops/AnalyzeMdi.h"
#include "desktops/MdiManager.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"

#include <QApplication>
#include <QDialog>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// True only if the file opened and the whole text was written. Existing content is replaced, since
// WriteOnly alone truncates.
bool tabMenuWrite(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing two
// results proves little unless one is also known to have content.
QByteArray tabMenuRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tabMenuTabs(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

// Ids in the order of getWidgets(). The cast is unchecked, so the desktop may hold only
// AbstractAMdiWidget objects, as analysis desktops do here.
QList<int> tabMenuPrintIds(const AbstractMdi* mdi)
{
    QList<int> ids;
    for (AbstractMdiWidget* widget : mdi->getWidgets())
        ids.append(static_cast<AbstractAMdiWidget*>(widget)->getPrintId());
    return ids;
}

// Answers the next QInputDialog with the text (empty: cancel).
void tabMenuAnswerInput(const QString& text, QString* label)
{
    // Has to be called before the dialog opens, because the dialog then blocks the test and the
    // timer fires inside its event loop. If no input dialog is up yet, the function arms itself
    // again every 10 ms, without limit. `label` is written later, so it must outlive the dialog.
    QTimer::singleShot(10, [text, label] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            tabMenuAnswerInput(text, label);
            return;
        }
        *label
            = dialog->windowTitle() + QLatin1Char('|') + dialog->labelText() + QLatin1Char('|') + dialog->textValue();
        // The label is recorded before this point, so the texts can be checked for a cancelled
        // dialog too. An empty name cannot be entered through this helper.
        if (text.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
}

// Both graphs carry printId 0. A desktop added beside one that already uses 0 is expected to come
// out as {1, 1}, which is how the tests tell renumbered ids from ids copied as they were.
const char* const twoGraphs = "<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"0\">"
                              "<mainGraph x=\"0\" y=\"0\" w=\"300\" h=\"200\"><setup printId=\"0\"/></mainGraph>"
                              "<userGraph x=\"300\" y=\"0\" w=\"300\" h=\"200\"><setup printId=\"0\"/></userGraph>"
                              "</widgets>";

} // namespace

class TestMdiManagerTabMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesByTabState_data();
    void entriesByTabState();
    void managerPositionIsMappedToTheTabBar();
    void locksFollowTheIcon();
    void rename_data();
    void rename();
    void failedRenameKeepsTheOldName();
    void duplicate();
    void duplicateOfAWindow();
    void moveToNewWindow();
    void saveToFile();
    void backgroundAndImage();
    void loadFromFile();
    void loadFromServer_data();
    void loadFromServer();
    void restoreClosedDesktops();
    void unreadableClosedDesktopIsKept_data();
    void unreadableClosedDesktopIsKept();
    void channelSettingsEntries();

private:
    QString desktopsPath() const { return MySettings::instance().analyzeDesktopsDir.absolutePath(); }
    QString closedPath() const { return MySettings::instance().closedAnalyzeDesktopsDir.absolutePath(); }
    // Analysis desktops from files "<name>.xml" with the text, in a window.
    MdiManager* makeManager(const QStringList& names);
    // Opens the menu on a tab (-1: the free strip), records its entries and
    // chooses `choose` (empty: closes it).
    QStringList runMenu(int tab, const QString& choose = QString());
    QPoint freeStripPoint() const;

    // Created before the settings singleton and released after it, so the settings do not outlive
    // the folder they work in.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<QWidget> window;
    // Not owned through this pointer: the manager is built with `window` as its parent and goes
    // when the window is reset.
    MdiManager* manager = nullptr;
    QString fileAnswer; // what the next file dialog answers; empty: cancel
    QString fileCaption;
    // The runner that was in place before init(); cleanup() puts it back so that later code does
    // not call a lambda bound to this test.
    PathSaver::FileDialogRunner previousRunner;
};

void TestMdiManagerTabMenu::init()
{
    // The home must exist before the next line creates the settings singleton. cleanup() destroyed
    // the previous one, so each test starts with fresh settings.
    home = std::make_unique<TestUtil::TemporaryHome>();
    MySettings::instance();
    fileAnswer.clear();
    fileCaption.clear();
    // Stands in for showing the dialog. It reads fileAnswer at the time of the call, so a test can
    // change the answer between two menu runs.
    previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
        fileCaption = dialog.windowTitle();
        if (fileAnswer.isEmpty())
            return int(QDialog::Rejected);
        // The folder is set first, because selectFile() gets a bare name that is resolved against
        // the dialog's current folder.
        dialog.setDirectory(QFileInfo(fileAnswer).absolutePath());
        dialog.selectFile(QFileInfo(fileAnswer).fileName());
        return int(QDialog::Accepted);
    });
}

void TestMdiManagerTabMenu::cleanup()
{
    // The replaced runner and downloader go first, as they refer to this object or to a test's
    // locals. The window then takes the manager with it while settings and home still exist;
    // settings and home follow in that order.
    PathSaver::setFileDialogRunner(previousRunner);
    MdiManager::serverDownloader().reset();
    window.reset();
    manager = nullptr;
    MySettings::destroyInstance();
    home.reset();
}

MdiManager* TestMdiManagerTabMenu::makeManager(const QStringList& names)
{
    // The files and the tab list must both be in place before loadDesktops() runs. The tabs then
    // appear in the order of `names`, which the tests rely on when they address a tab by index.
    for (const QString& name : names)
        tabMenuWrite(desktopsPath() + QLatin1Char('/') + name + QStringLiteral(".xml"), twoGraphs);
    MySettings::instance().setValue(QStringLiteral("analyzeTabList"), names);
    window = std::make_unique<QWidget>();
    manager = new MdiManager(window.get(), 1);
    // A fixed size, wide enough to leave free strip to the right of the few short tabs that the
    // tests open.
    manager->resize(1200, 800);
    window->resize(1200, 800);
    manager->loadDesktops();
    window->show();
    return manager;
}

// Needs at least one tab: with none, tabRect(-1) is a null rectangle and the point would say
// nothing about the strip.
QPoint TestMdiManagerTabMenu::freeStripPoint() const
{
    // Right of the last tab, inside the tab bar's height.
    const QRect last = manager->tabBar()->tabRect(manager->count() - 1);
    return QPoint(last.right() + 40, last.center().y());
}

// The menu blocks inside slot_tabContextMenu(), so the polling timer reads and answers it from the
// menu's own event loop. Callers check the outcome right after this returns, so the chosen entry
// must have done its work by then. A `choose` that matches no entry just closes the menu; the test
// then fails on its later checks.
QStringList TestMdiManagerTabMenu::runMenu(int tab, const QString& choose)
{
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // `seen` limits the handler to one menu. The timer keeps ticking while the chosen entry
        // shows a dialog, and must not touch another popup.
        if (!menu || seen)
            return;
        seen = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen) {
            // Making the action active and pressing Return triggers it through the menu's normal
            // key handling, which also closes the menu.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    poll.start();
    // The slot expects tab bar coordinates, not the manager's;
    // managerPositionIsMappedToTheTabBar() covers the conversion.
    const QPoint pos = tab >= 0 ? manager->tabBar()->tabRect(tab).center() : freeStripPoint();
    manager->slot_tabContextMenu(pos);
    return texts;
}

void TestMdiManagerTabMenu::entriesByTabState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("entries");

    // These entries appear on the free strip and also at the end of each tab's menu. "Restore
    // closed desktop" joins them only once something has been closed.
    const QStringList general{"Load from file", "Load from server", "Export channels settings",
                              "Import channels settings", "Import channels settings from server"};
    const QStringList afterClose{"Load from file",           "Load from server",
                                 "Restore closed desktop",   "Export channels settings",
                                 "Import channels settings", "Import channels settings from server"};
    const QStringList head{"Rename", "Duplicate", "Move to new window"};
    const QStringList tail{"Save to file", "Save as image", "Set background"};

    // The state's prefix matters: rows starting with "strip" open the menu at -1, the others on
    // tab 0.
    QTest::newRow("free strip") << "strip" << general;
    QTest::newRow("free strip after a close") << "strip closed" << afterClose;
    QTest::newRow("plain tab") << "tab" << head + QStringList{"Lock closing", "Lock editing"} + tail + general;
    QTest::newRow("both locks") << "locked" << head + QStringList{"Unlock closing", "Unlock editing"} + tail + general;
    QTest::newRow("with background") << "background"
                                     << head + QStringList{"Lock closing", "Lock editing"} + tail
            + QStringList{"Clear background"} + general;
}

void TestMdiManagerTabMenu::entriesByTabState()
{
    QFETCH(QString, state);
    makeManager({"one", "two"});
    // Closes the second of two tabs, so one remains and freeStripPoint() still has a tab to
    // measure from.
    if (state == QLatin1String("strip closed"))
        manager->slot_tabCloseRequested(1);
    if (state == QLatin1String("locked")) {
        manager->desktopAt(0)->setLockedClosing(true);
        manager->desktopAt(0)->setLockedEditing(true);
    }
    if (state == QLatin1String("background")) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(home->path() + QStringLiteral("/bg.png")));
        manager->desktopAt(0)->setBackground(home->path() + QStringLiteral("/bg.png"));
    }
    // The recorded list is compared whole, so a missing, extra or reordered entry fails the row.
    QTEST(runMenu(state.startsWith(QLatin1String("strip")) ? -1 : 0), "entries");
}

// Goes through the manager's signal instead of calling the slot, so runMenu() cannot be used and
// its polling is repeated here.
void TestMdiManagerTabMenu::managerPositionIsMappedToTheTabBar()
{
    makeManager({"one", "two"});
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        menu->close();
    });
    poll.start();
    // The second tab, as the manager reports a click on it.
    const QPoint inManager = manager->tabBar()->mapTo(manager, manager->tabBar()->tabRect(1).center());
    // The emit returns only after the menu has closed, so `seen` can be checked at once.
    emit manager->customContextMenuRequested(inManager);
    QVERIFY(seen);
    // "Rename" comes first only on a tab. Had the position missed the tabs, the first entry would
    // be "Load from file".
    QCOMPARE(texts.first(), QStringLiteral("Rename"));
}

// One icon stands for either lock: it appears with the first lock and goes only when both are off.
void TestMdiManagerTabMenu::locksFollowTheIcon()
{
    makeManager({"one"});
    QVERIFY(manager->tabIcon(0).isNull());
    runMenu(0, "Lock closing");
    QVERIFY(manager->desktopAt(0)->isLockedClosing());
    QVERIFY(!manager->tabIcon(0).isNull());
    runMenu(0, "Lock editing");
    // Closing is unlocked while editing stays locked, so the icon must remain.
    runMenu(0, "Unlock closing");
    QVERIFY(!manager->desktopAt(0)->isLockedClosing());
    QVERIFY(!manager->tabIcon(0).isNull());
    runMenu(0, "Unlock editing");
    QVERIFY(manager->tabIcon(0).isNull());
    // Written at once.
    QVERIFY(tabMenuRead(desktopsPath() + "/one.xml").contains("lockedEditing=\"0\""));
}

void TestMdiManagerTabMenu::rename_data()
{
    QTest::addColumn<QString>("typed"); // empty: cancel
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("cancel") << "" << QStringList{"one", "two"} << QStringList{"one.xml", "two.xml"};
    // Keeping the name must not count as a clash with itself, which would give "one 1".
    QTest::newRow("unchanged") << "one" << QStringList{"one", "two"} << QStringList{"one.xml", "two.xml"};
    QTest::newRow("new name") << "first" << QStringList{"first", "two"} << QStringList{"first.xml", "two.xml"};
    // Characters unfit for a file name become underscores in the tab text as well, so tab and file
    // keep the same name.
    QTest::newRow("cleaned") << "a/b:c" << QStringList{"a_b_c", "two"} << QStringList{"a_b_c.xml", "two.xml"};
    QTest::newRow("another's name") << "two" << QStringList{"two 1", "two"} << QStringList{"two 1.xml", "two.xml"};
}

void TestMdiManagerTabMenu::rename()
{
    QFETCH(QString, typed);
    makeManager({"one", "two"});
    QString asked;
    // Armed before runMenu(), which does not return until the name dialog has been answered.
    tabMenuAnswerInput(typed, &asked);
    runMenu(0, "Rename");
    // Window title, label and prefilled value; the last shows that the dialog starts from the
    // current name.
    QCOMPARE(asked, QStringLiteral("New name|Enter new name|one"));
    QTEST(tabMenuTabs(manager), "tabs");
    QTEST(QDir(desktopsPath()).entryList({"*.xml"}, QDir::Files, QDir::Name), "files");
    QCOMPARE(manager->desktopAt(0)->getDesktopName(), manager->tabText(0));
}

void TestMdiManagerTabMenu::failedRenameKeepsTheOldName()
{
    makeManager({"one"});
    // A folder where the new file would go.
    QVERIFY(QDir(desktopsPath()).mkpath(QStringLiteral("blocked.xml")));
    // Must exist before the rename, so that it catches the error box the failure raises.
    MessageCapture boxes;
    QString asked;
    tabMenuAnswerInput("blocked", &asked);
    runMenu(0, "Rename");
    QCOMPARE(boxes.errorCount(), 1);
    QVERIFY2(boxes.lastText().contains("blocked.xml"), qPrintable(boxes.lastText()));
    QCOMPARE(tabMenuTabs(manager), QStringList{"one"});
    QCOMPARE(manager->desktopAt(0)->getDesktopName(), QStringLiteral("one"));
    // Tab text, desktop name and file path must all stay on the old name; a partial change would
    // separate the desktop from its file.
    QCOMPARE(manager->desktopAt(0)->getFileName(), desktopsPath() + "/one.xml");
    QVERIFY(tabMenuRead(desktopsPath() + "/one.xml").contains("mainGraph"));
}

void TestMdiManagerTabMenu::duplicate()
{
    makeManager({"one"});
    runMenu(0, "Duplicate");
    QCOMPARE(tabMenuTabs(manager), QStringList({"one", "one 1"}));
    // The source keeps its ids. Both graphs shared 0 and both copies get 1, so widgets that
    // belonged to one id still do after the renumbering.
    QCOMPARE(tabMenuPrintIds(manager->desktopAt(0)), QList<int>({0, 0}));
    QCOMPARE(tabMenuPrintIds(manager->desktopAt(1)), QList<int>({1, 1}));
    QVERIFY(tabMenuRead(desktopsPath() + "/one 1.xml").contains("printId=\"1\""));
    // The source wrote its file with an undo entry.
    QCOMPARE(manager->desktopAt(0)->getUndoList().size(), 1);
}

// A desktop in its own window has no tab to open the menu on, so the test makes the duplicate
// through createDesktop() directly.
void TestMdiManagerTabMenu::duplicateOfAWindow()
{
    makeManager({"one", "two"});
    AbstractMdi* mdi = manager->desktopAt(1);
    mdi->setStandalone(true);
    manager->showAsWindow(mdi);
    QWidget* own = mdi->window();
    own->setGeometry(QRect(70, 90, 640, 480));
    QCOMPARE(manager->count(), 1);
    // The duplicate is made from the file the desktop writes.
    mdi->slot_saveToFile(false);
    manager->createDesktop(makeUniqueName(manager->allDesktopNames(), "two"), mdi->getFileName(), true);
    QCOMPARE(manager->getDetachedDesktops().size(), 2);
    AbstractMdi* copy = manager->getDetachedDesktops().last();
    QCOMPARE(copy->getDesktopName(), QStringLiteral("two 1"));
    // The copy takes the source's window geometry, not a default one.
    QCOMPARE(copy->window()->geometry(), own->geometry());
}

void TestMdiManagerTabMenu::moveToNewWindow()
{
    makeManager({"one", "two"});
    AbstractMdi* mdi = manager->desktopAt(1);
    runMenu(1, "Move to new window");
    QCOMPARE(tabMenuTabs(manager), QStringList{"one"});
    // The same object moves from the tabs to the detached list, so pointers to it stay valid.
    QCOMPARE(manager->getDetachedDesktops(), QList<AbstractMdi*>{mdi});
    QVERIFY(mdi->isStandalone());
    QCOMPARE(mdi->window()->size(), manager->size());
    QVERIFY(tabMenuRead(desktopsPath() + "/two.xml").contains("standalone=\"1\""));
}

void TestMdiManagerTabMenu::saveToFile()
{
    makeManager({"one"});
    MessageCapture boxes;
    // Elsewhere: a copy of the desktop's file, replacing what was there.
    const QString target = home->path() + QStringLiteral("/saved.xml");
    QVERIFY(tabMenuWrite(target, "old"));
    fileAnswer = target;
    runMenu(0, "Save to file");
    QCOMPARE(fileCaption, QStringLiteral("Save desktop setup"));
    // Comparing with the desktop's own file also shows that "old" is gone; the next check rules
    // out two empty reads.
    QCOMPARE(tabMenuRead(target), tabMenuRead(desktopsPath() + "/one.xml"));
    QVERIFY(tabMenuRead(target).contains("mainGraph"));
    // Saving elsewhere is an export: the desktop stays bound to its own file.
    QCOMPARE(manager->desktopAt(0)->getFileName(), desktopsPath() + "/one.xml");

    // Its own file: written, nothing removed.
    fileAnswer = desktopsPath() + QStringLiteral("/one.xml");
    runMenu(0, "Save to file");
    QVERIFY(tabMenuRead(fileAnswer).contains("mainGraph"));

    // A target that cannot be written (a folder of that name) is reported.
    fileAnswer = home->path() + QStringLiteral("/x.xml");
    QVERIFY(QDir().mkpath(fileAnswer));
    runMenu(0, "Save to file");
    // The capture has been active since the start, so a count of exactly 1 also proves that the
    // two earlier saves raised no error.
    QCOMPARE(boxes.errorCount(), 1);
    QVERIFY2(boxes.lastText().contains("x.xml"), qPrintable(boxes.lastText()));

    // Cancel writes nothing.
    fileAnswer.clear();
    // Writing the desktop's file adds an undo entry, so an unchanged count shows that the
    // cancelled save did not write it.
    const int undo = int(manager->desktopAt(0)->getUndoList().size());
    runMenu(0, "Save to file");
    QCOMPARE(manager->desktopAt(0)->getUndoList().size(), undo);
}

void TestMdiManagerTabMenu::backgroundAndImage()
{
    makeManager({"one", "two"});
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = home->path() + QStringLiteral("/bg.png");
    QVERIFY(image.save(picture));
    fileAnswer = picture;
    runMenu(0, "Set background");
    QCOMPARE(fileCaption, QStringLiteral("Load desktop background image"));
    QCOMPARE(manager->desktopAt(0)->getBackgroundSource(), picture);
    runMenu(0, "Clear background");
    QVERIFY(manager->desktopAt(0)->getBackgroundSource().isEmpty());

    // The picture of the second desktop's visible area.
    const QString shot = home->path() + QStringLiteral("/shot.png");
    fileAnswer = shot;
    runMenu(1, "Save as image");
    // Tab 0 was current before; saving the picture of tab 1 brings that tab to the front.
    QCOMPARE(manager->currentIndex(), 1);
    QCOMPARE(fileCaption, QStringLiteral("Save image"));
    const QImage saved(shot);
    QVERIFY(!saved.isNull());
    QCOMPARE(saved.size(), manager->desktopAt(1)->viewport()->size() * saved.devicePixelRatio());
}

void TestMdiManagerTabMenu::loadFromFile()
{
    makeManager({"one"});
    const QString source = home->path() + QStringLiteral("/one.setup.xml");
    QVERIFY(tabMenuWrite(source, twoGraphs));
    fileAnswer = source;
    runMenu(-1, "Load from file");
    QCOMPARE(fileCaption, QStringLiteral("Load desktop configuration file"));
    // Only the last suffix is dropped: "one.setup.xml" becomes "one.setup", which does not clash
    // with "one".
    QCOMPARE(tabMenuTabs(manager), QStringList({"one", "one.setup"}));
    QCOMPARE(tabMenuPrintIds(manager->desktopAt(1)), QList<int>({1, 1}));
    // The import works on a copy: the source keeps its printId 0 while the opened desktop has 1.
    QCOMPARE(tabMenuRead(source), QByteArray(twoGraphs));
    QVERIFY(QFile::exists(desktopsPath() + "/one.setup.xml"));
}

void TestMdiManagerTabMenu::loadFromServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("downloaded") << twoGraphs << "power" << QStringList{"one", "power"};
    QTest::newRow("name cleaned and unique") << twoGraphs << "o:n/e" << QStringList{"one", "o_n_e"};
    QTest::newRow("taken name") << twoGraphs << "one" << QStringList{"one", "one 1"};
    // An empty text means the download was cancelled, even though a name comes with it.
    QTest::newRow("cancelled") << ""
                               << "power" << QStringList{"one"};
    QTest::newRow("file cannot be written") << twoGraphs << "blocked" << QStringList{"one"};
}

void TestMdiManagerTabMenu::loadFromServer()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    makeManager({"one"});
    // Made for each row, though only the "blocked" row runs into it. The file list at the end
    // filters on QDir::Files and so leaves this folder out.
    QVERIFY(QDir(desktopsPath()).mkpath(QStringLiteral("blocked.xml")));
    QString askedKind;
    QWidget* askedParent = nullptr;
    // Captures locals by reference; cleanup() resets the downloader so that it is not called after
    // they are gone.
    MdiManager::serverDownloader().set([&](const QString& kind, QWidget* parent) {
        askedKind = kind;
        askedParent = parent;
        return MdiManager::ServerDownload_t{text, name};
    });
    MessageCapture boxes;
    runMenu(-1, "Load from server");
    QCOMPARE(askedKind, QStringLiteral("desktops_analyze"));
    QCOMPARE(askedParent, manager);
    QTEST(tabMenuTabs(manager), "tabs");
    // Holds for each row, including the one whose file cannot be written: no box appears and no
    // tab is added.
    QCOMPARE(boxes.count(), 0);
    QStringList expectedFiles{"one.xml"};
    if (manager->count() == 2) {
        expectedFiles << manager->tabText(1) + ".xml";
        QCOMPARE(tabMenuPrintIds(manager->desktopAt(1)), QList<int>({1, 1}));
    }
    // Brings the expected names into the order of the listing: "one 1.xml" sorts before "one.xml",
    // as a space comes before a dot.
    expectedFiles.sort();
    QCOMPARE(QDir(desktopsPath()).entryList({"*.xml"}, QDir::Files, QDir::Name), expectedFiles);
}

void TestMdiManagerTabMenu::restoreClosedDesktops()
{
    makeManager({"one", "two", "three"});
    manager->slot_tabCloseRequested(0);
    // Index 0 again: after "one" has closed, "two" has moved there. The closing order is thus
    // "one", then "two".
    manager->slot_tabCloseRequested(0);
    QCOMPARE(tabMenuTabs(manager), QStringList{"three"});
    // A new desktop takes the first one's name meanwhile.
    manager->createDesktop("one", QString(), false);

    runMenu(-1, "Restore closed desktop");
    // The last desktop closed comes back first, at the end of the tabs, and its file leaves the
    // closed folder.
    QCOMPARE(tabMenuTabs(manager), QStringList({"three", "one", "two"}));
    QVERIFY(!QFile::exists(closedPath() + "/two.xml"));
    QCOMPARE(manager->desktopAt(2)->getWidgets().size(), 2);
    runMenu(-1, "Restore closed desktop");
    // "one" is taken by now, so the restored desktop becomes "one 1", in its tab and in its file.
    QCOMPARE(tabMenuTabs(manager), QStringList({"three", "one", "two", "one 1"}));
    QVERIFY(QFile::exists(desktopsPath() + "/one 1.xml"));
    QVERIFY(manager->getClosedNames().isEmpty());

    // A closed file that has gone: the error, and its name is used up.
    manager->slot_tabCloseRequested(3);
    // Closing moved the file to the closed folder; removing it leaves a closed name with nothing
    // behind it.
    QVERIFY(QFile::remove(closedPath() + "/one 1.xml"));
    MessageCapture boxes;
    runMenu(-1, "Restore closed desktop");
    QCOMPARE(boxes.errorCount(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Closed desktop configuration file not found"));
    QVERIFY(manager->getClosedNames().isEmpty());
    QCOMPARE(manager->count(), 3);
}

// A closed desktop whose file does not read (broken, or with bytes not valid
// in its encoding) opens empty, and its file is not removed with the box naming it.
void TestMdiManagerTabMenu::unreadableClosedDesktopIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut off") << QByteArray("<widgets><mainGraph x=");
    const auto invalid = TestUtil::xmlInvalidBytes(QStringLiteral("<widgets><image x=\"0\" y=\"0\" w=\"9\" h=\"9\">"
                                                                  "<setup><image src=\"Pr"),
                                                   QStringLiteral("fstand.png\"/></setup></image></widgets>"));
    // Keeps only some of the generated cases, chosen by their names, and adds each as a row.
    for (const auto& [name, bytes] : invalid)
        if (name.startsWith("UTF-8, a Latin-1") || name.contains("odd length"))
            QTest::newRow(name.constData()) << bytes;
}

void TestMdiManagerTabMenu::unreadableClosedDesktopIsKept()
{
    QFETCH(QByteArray, bytes);
    makeManager({"one", "two"});
    manager->slot_tabCloseRequested(1);
    const QString closed = closedPath() + "/two.xml";
    // Overwrites the file after the close, so that only the restore meets the bad bytes.
    QVERIFY(tabMenuWrite(closed, bytes));
    MessageCapture boxes;
    runMenu(-1, "Restore closed desktop");
    QCOMPARE(tabMenuTabs(manager), QStringList({"one", "two"}));
    QVERIFY(manager->desktopAt(1)->getWidgets().isEmpty());
    QCOMPARE(boxes.errorCount(), 1);
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(closed)), qPrintable(boxes.lastText()));
    // Compared byte for byte: the file must be neither removed nor rewritten from the empty
    // desktop.
    QCOMPARE(tabMenuRead(closed), bytes);
}

void TestMdiManagerTabMenu::channelSettingsEntries()
{
    makeManager({"one"});
    ChannelSetupModel* model = manager->getChannelSetupModel();
    QVERIFY(model);
    const QString preset = home->path() + QStringLiteral("/preset.xml");
    fileAnswer = preset;
    runMenu(-1, "Export channels settings");
    QCOMPARE(fileCaption, QStringLiteral("Save channels preset"));
    QVERIFY(tabMenuRead(preset).contains("<variables"));
    fileAnswer = preset;
    // Created after the export, so the error count below covers the import alone, which reads back
    // the preset just written.
    MessageCapture boxes;
    runMenu(0, "Import channels settings");
    QCOMPARE(fileCaption, QStringLiteral("Load channels preset"));
    QCOMPARE(boxes.errorCount(), 0);
}

VARNIX_TEST_MAIN(TestMdiManagerTabMenu)
#include "tst_mdimanagertabmenu.moc"
