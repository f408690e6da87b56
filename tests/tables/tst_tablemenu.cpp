/*
 * Exercises the context menus of the channel and device tables through fakes. Each menu test loads
 * five items from XML, lets the table fill a QMenu, finds an entry by its text, triggers it, and
 * then checks the rows, the selection, the undo stack or the exported file. Two hooks stand in for
 * the user: fakeEditorScript answers the item editor and is reset before each test, and a file
 * dialog runner installed for the whole class answers the export dialog with a path in a temporary
 * home. After each test the fakes' live counters must be back at zero.
 */
#include "TestMain.h"

#include "ItemTableFakes.h"
#include "TestUtil.h"
#include "app/paths/PathSaver.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Five items of each kind: channels k0..k4, devices D0..D4.
QString menuChannelsText()
{
    QString text = QStringLiteral("<fakeChannels>");
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("<fakeChannel name=\"k%1\" value=\"%1\"/>").arg(i);
    return text + QStringLiteral("</fakeChannels>");
}

QString menuDevicesText()
{
    QString text = QStringLiteral("<fakeDevices>");
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("<device name=\"D%1\" port=\"P%1\"/>").arg(i);
    return text + QStringLiteral("</fakeDevices>");
}

// Compares the whole text, including the padding and the shortcut hint, so a test has to spell an
// entry exactly as the table does. Looks at the menu's own actions and not into submenus; null
// when nothing matches.
QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Reads column 0 through data() with the display role, so the tests compare what a view would
// show, in row order.
QStringList shownNames(AbstractItemTableCommon& table)
{
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row)
        names.append(table.data(table.index(row, 0), Qt::DisplayRole).toString());
    return names;
}

// clear() drops the current index as well as the selection, and select() sets no new one, so
// afterwards the model has selected rows but no current row. The Rows flag extends each index over
// the full row.
void selectOnly(QItemSelectionModel* selection, const QAbstractItemModel& model, const QList<int>& rows)
{
    selection->clear();
    for (int row : rows)
        selection->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class TestTableMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The runner found at the start, put back in cleanupTestCase().
    PathSaver::FileDialogRunner previousRunner;
    // Read by the runner at the time a dialog is answered, and removed in init() before each test.
    QString exportPath;

private slots:
    void initTestCase()
    {
        // The home has to exist first, since the export path is built from it.
        home = std::make_unique<TestUtil::TemporaryHome>();
        exportPath = home->path() + QStringLiteral("/menu.xml");
        // Fills in the dialog and returns Accepted instead of showing it, so an export runs
        // through without a user. The directory is set before the name because selectFile() gets
        // the bare file name.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            dialog.setDirectory(QFileInfo(exportPath).absolutePath());
            dialog.selectFile(QFileInfo(exportPath).fileName());
            return int(QDialog::Accepted);
        });
    }
    void cleanupTestCase() { PathSaver::setFileDialogRunner(previousRunner); }
    void init()
    {
        // Also drops a script left by the test before, which may hold a reference to a local
        // variable of that test.
        fakeEditorScript = FakeEditorScript_t();
        // An accepted editor renames what it edits, so the edited row shows.
        fakeEditorScript.edit = [](QObject* edited) {
            if (auto* channel = dynamic_cast<FakeTableChannel*>(edited))
                channel->setName(QStringLiteral("E"));
            else if (auto* device = dynamic_cast<FakeTableDevice*>(edited))
                device->name = QStringLiteral("E");
        };
        // Without a leftover file, an export test can only read what its own export wrote.
        QFile::remove(exportPath);
    }
    // The test function's tables, menus and undo stacks are gone by now, so a fake still alive was
    // leaked, for example by an undo command that did not free the items it held.
    void cleanup()
    {
        QCOMPARE(fakeDeviceLives.alive(), 0);
        QCOMPARE(fakeChannelLives.alive(), 0);
    }

    // The menu is built for `rows` selected and the pointer over `row`; the
    // selection then changes to row 0 while the menu is open, which the
    // entries must not see.
    void entryActsOnTheValuesOfItsMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("names"); // shown afterwards, k/D for the kind's prefix
        QTest::addColumn<QString>("step");      // the undo step made

        const QString del = QStringLiteral("Delete     -  Del");
        const QString edit = QStringLiteral("Edit       -  Enter");
        const QString dup = QStringLiteral("Duplicate  -  D");
        const QString up = QStringLiteral("Move up    -  Alt+Up");
        const QString down = QStringLiteral("Move down  -  Alt+Down");
        // Three cases for both kinds and two moves for channels alone make eight rows.
        for (bool devices : {false, true}) {
            const char* kind = devices ? "device" : "channel";
            // The rows are out of order on purpose. Deleting them one at a time by number would go
            // 0 1 2 3, then 0 2 3, then 0 2; the expected 0 3 needs the rows to mean the items as
            // they stood when the menu was filled.
            QTest::addRow("%s delete 4, 1, 2", kind)
                << del << devices << QList<int>{4, 1, 2} << 0 << QStringList{"0", "3"} << "Delete";
            // Row 1 is selected but the pointer is over row 3, and it is row 3 that turns into E.
            QTest::addRow("%s edit the pointer's row", kind)
                << edit << devices << QList<int>{1} << 3 << QStringList{"0", "1", "2", "E", "4"} << "Edit";
            // The copies go to the end in the order of their originals, not next to them.
            QTest::addRow("%s duplicate", kind)
                << dup << devices << QList<int>{1, 3} << 1 << QStringList{"0", "1", "2", "3", "4", "1", "3"} << "Add";
        }
        // The block 2, 3 passes the single row above it: 0 1 2 3 4 becomes 0 2 3 1 4.
        QTest::newRow("channel move up 2, 3")
            << up << false << QList<int>{2, 3} << 2 << QStringList{"0", "2", "3", "1", "4"} << "Move";
        // The block 1, 2 passes row 3 below it and keeps its inner order.
        QTest::newRow("channel move down 1, 2")
            << down << false << QList<int>{1, 2} << 1 << QStringList{"0", "3", "1", "2", "4"} << "Move";
    }

    void entryActsOnTheValuesOfItsMenu()
    {
        QFETCH(QString, entry);
        QFETCH(bool, devices);
        QFETCH(QList<int>, rows);
        QFETCH(int, row);
        QFETCH(QStringList, names);
        QFETCH(QString, step);

        // Declared before the view and the menu, so it is destroyed after both of them. The stack
        // pointer leads into the table and is taken through the concrete type before the base
        // pointer takes over ownership.
        std::unique_ptr<AbstractItemTableCommon> table;
        QUndoStack* stack = nullptr;
        if (devices) {
            auto* t = new FakeDeviceTable(false);
            t->loadFromXml(menuDevicesText(), false);
            stack = &t->undoStack;
            table.reset(t);
        } else {
            auto* t = new FakeChannelTable(false);
            t->loadFromXml(menuChannelsText(), false);
            stack = &t->undoStack;
            table.reset(t);
        }
        QTableView view;
        view.setModel(table.get());
        QItemSelectionModel* selection = view.selectionModel();
        selectOnly(selection, *table, rows);

        QMenu menu;
        table->fillContextMenu(&menu, rows, row, selection);
        // An entry that read the live selection would now work on row 0: the delete case would
        // leave 1 2 3 4 instead of 0 3.
        selectOnly(selection, *table, {0});
        QAction* action = actionNamed(menu, entry);
        QVERIFY(action);
        action->trigger();

        // Reduced to what both kinds have in common, so one expected list serves channels and
        // devices: k4 and D4 both become 4, while an edited E stays as it is.
        QStringList shown = shownNames(*table);
        for (QString& name : shown)
            if (name.startsWith(QLatin1Char('k')) || name.startsWith(QLatin1Char('D')))
                name = name.mid(1); // the kind's prefix letter
        // A duplicated channel gets a fresh name; only its origin matters here.
        for (QString& name : shown)
            name = name.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(shown, names);
        // One step however many rows were involved, and none from loading the XML. A single undo
        // therefore brings the table back to five rows, from two after the delete and from seven
        // after the duplicate.
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), step);
        stack->undo();
        QCOMPARE(shownNames(*table).size(), 5);
    }

    void newChannelHasQuantityZero()
    {
        FakeChannelTable table(false);
        table.loadFromXml(menuChannelsText(), false);
        // The quantity of the channel the editor sees.
        int quantity = -2;
        // The quantity starts at -2, so an editor that never ran cannot pass for the expected 0.
        // The script replaces the one from init() and refers to a local, which lives as long as
        // this test needs it.
        fakeEditorScript.edit = [&quantity](QObject* edited) {
            auto* channel = static_cast<FakeTableChannel*>(edited);
            quantity = int(channel->setup->unitType);
            channel->setName(QStringLiteral("new"));
        };
        // Gives the row under the pointer a quantity other than 0, so a new channel that took over
        // its neighbour's setup would show 3.
        table.items.first()->setup->unitType = Quantity(3);
        QMenu menu;
        table.fillContextMenu(&menu, {0}, 0, nullptr);
        actionNamed(menu, QStringLiteral("New        -  N"))->trigger();
        QCOMPARE(quantity, 0);
        QCOMPARE(table.rowCount(), 6);
        QCOMPARE(table.items.last()->name(), QStringLiteral("new"));
    }

    // Row 1 is selected beforehand to show that the new row replaces the old selection instead of
    // joining it. selectOnly() left no current index, so the current row 5 checked below is the
    // new one.
    void newDeviceIsTheSelectedCurrentLastRow()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(menuDevicesText(), false);
        QTableView view;
        view.setModel(&table);
        QItemSelectionModel* selection = view.selectionModel();
        selectOnly(selection, table, {1});
        QMenu menu;
        table.fillContextMenu(&menu, {1}, 1, selection);
        actionNamed(menu, QStringLiteral("New        -  N"))->trigger();
        QCOMPARE(table.rowCount(), 6);
        QCOMPARE(selection->currentIndex().row(), 5);
        QCOMPARE(selection->selectedRows().size(), 1);
        QCOMPARE(selection->selectedRows().first().row(), 5);
    }

    void exportWritesTheSelectedRowsAscending()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(menuDevicesText(), false);
        QMenu menu;
        table.fillContextMenu(&menu, {0, 2, 4}, 0, nullptr);
        // The runner from initTestCase() answers the file dialog, so the file is complete once
        // trigger() returns.
        actionNamed(menu, QStringLiteral("Export to file"))->trigger();
        QFile file(exportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(file.readAll()));
        QStringList names;
        // Walks the root's child elements in document order, which is the order the rows were
        // written in.
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            names.append(e.attribute(QStringLiteral("name")));
        QCOMPARE(names, QStringList({"D0", "D2", "D4"}));
    }

    void undoEntriesAreTheStacksOwn()
    {
        FakeChannelTable table(false);
        table.loadFromXml(menuChannelsText(), false);
        // Puts a step named Delete on the stack, which gives the menu entry its text "Undo
        // Delete".
        table.deleteChannels({0}, nullptr);
        QMenu menu;
        table.fillContextMenu(&menu, {0}, 0, nullptr);
        QAction* undo = actionNamed(menu, QStringLiteral("Undo Delete"));
        QVERIFY(undo);
        undo->trigger();
        QCOMPARE(table.rowCount(), 5);
        // Index 0 means nothing is left to undo; the step itself stays on the stack for a redo.
        QCOMPARE(table.undoStack.index(), 0);
    }
};

VARNIX_TEST_MAIN(TestTableMenu)
#include "tst_tablemenu.moc"
