/*
 * Qt Test cases for a table model of devices with child channels, exercised through
 * FakeDeviceTable. Tests typically load generated XML, act on the table as a user would, then
 * check rows, the undo stack and the state recorded by the fake devices. Two globals steer the
 * surroundings: fakeEditorScript decides how the editor dialog ends and accessControlManager
 * whether locks apply, so both are reset between runs. Tables are locals of the test functions,
 * which lets cleanup() check after the function returns that no fake device is still alive.
 */
#include "TestMain.h"

#include "ItemTableFakes.h"
#include "app/access/AccessControlManager.h"
#include "lib/MessageCapture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Devices "D0", "D1", ... on ports "P0", ... each with one channel named "ch".
QString deviceTableText(int count, int firstIndex = 0)
{
    // A single arg() call fills both %1 places, so name and port share the index: count 1 with
    // firstIndex 5 gives only D5 on P5. The channel is named "ch" on every device, which forces a
    // name clash as soon as two devices meet in one table.
    QString text = QStringLiteral("<fakeDevices>");
    for (int i = firstIndex; i < firstIndex + count; ++i)
        text
            += QStringLiteral("<device name=\"D%1\" port=\"P%1\" baud=\"9600\"><channel name=\"ch\"/></device>").arg(i);
    return text + QStringLiteral("</fakeDevices>");
}

QStringList deviceNames(const FakeDeviceTable& table)
{
    QStringList names;
    for (const FakeTableDevice* device : table.items)
        names.append(device->name);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies rows to the slot of the
// same name, and init() and cleanup() run around each such row, not just once per function.
class TestParentTableTemplate : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The script is global, so an edit function or a Rejected result set by one test would
        // otherwise carry over into the next.
        fakeEditorScript = FakeEditorScript_t();
        accessControlManager.locked = false;
    }
    void cleanup()
    {
        // A failed check leaves a test function early, so the lock is released here instead of at
        // the end of the tests that set it. It comes before the comparison because a failing
        // QCOMPARE returns at once.
        accessControlManager.locked = false;
        QCOMPARE(fakeDeviceLives.alive(), 0);
    }

    void loadingPutsDevicesIntoServiceWithUniqueChannelNames()
    {
        FakeDeviceTable table(false);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        table.loadFromXml(deviceTableText(2), false);
        QCOMPARE(table.rowCount(), 2);
        // Both devices must arrive in one insertion, not one signal per row.
        QCOMPARE(inserted.count(), 1);
        // Reading the table's own file is not a user action: it leaves nothing to undo and nothing
        // waiting to be saved.
        QCOMPARE(table.undoStack.count(), 0);
        QVERIFY(!table.isSavePending());
        QVERIFY(table.askedAbout.isEmpty()); // the table's own file is not asked about
        QCOMPARE(table.childChannelNames(), QStringList({"ch", "ch 1"}));
        for (FakeTableDevice* device : table.items) {
            QVERIFY(device->inService);
            QVERIFY(device->polling);
            QVERIFY(!device->updatingSettings);
        }
    }

    void importAsksAndRenamesClashingChannels_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("yes") << true << 2;
        QTest::newRow("no") << false << 1;
    }

    void importAsksAndRenamesClashingChannels()
    {
        QFETCH(bool, answer);
        QFETCH(int, rows);
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(1), false);
        table.answerImport = answer;
        // Counted before the import because the device is built even when the answer is no:
        // creation rises by one in both data rows. For "no", cleanup() then proves that the
        // refused device was freed.
        const int createdBefore = fakeDeviceLives.created;
        table.loadFromXml(deviceTableText(1, 5), true);
        QCOMPARE(table.askedAbout, QStringList({"D5: P5"}));
        QCOMPARE(table.rowCount(), rows);
        QCOMPARE(fakeDeviceLives.created, createdBefore + 1);
        if (answer) {
            // The loaded D0 already holds "ch", so the channel of the imported D5 becomes "ch 1".
            QCOMPARE(table.items.at(1)->channels, QStringList({"ch 1"}));
            QCOMPARE(table.undoStack.text(0), QStringLiteral("Add"));
            table.undoStack.undo();
            // Undoing the import moves the device to removedItems instead of deleting it, stopped
            // by exactly one deactivation.
            QVERIFY(!table.removedItems.first()->polling);
            QCOMPARE(table.removedItems.first()->deactivateCalls, 1);
        } else {
            QCOMPARE(table.undoStack.count(), 0);
        }
    }

    void importQuestionListsEachLink_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 2;
        QTest::newRow("No") << int(QMessageBox::No) << 0;
    }

    void importQuestionListsEachLink()
    {
        QFETCH(int, answer);
        QFETCH(int, rows);
        FakeDeviceTable table(false);
        table.realQuestion = true;
        QString text;
        // Starts as true so that the check below fails if the timer finds no message box.
        bool hadDefault = true;
        // loadFromXml() blocks while the question is open, so the answer has to be queued
        // beforehand. The timer fires inside the dialog's own event loop, reads the box and clicks
        // the button. Capturing locals by reference works because the load returns before they go
        // out of scope.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            hadDefault = box->defaultButton() != nullptr;
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        table.loadFromXml(deviceTableText(2), true);
        QVERIFY(text.contains(QStringLiteral("D0: P0\nD1: P1")));
        QVERIFY(!hadDefault);
        QCOMPARE(table.rowCount(), rows);
        for (FakeTableDevice* device : table.items)
            QVERIFY(device->polling);
    }

    void newDeviceIsTheSelectedCurrentLastRow()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(2), false);
        QTableView view;
        view.setModel(&table);
        // Row 0 is made current so that the checks can tell appending from inserting next to the
        // current row: the new device must land in row 2 and take over both the current index and
        // the selection.
        view.selectionModel()->setCurrentIndex(table.index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        fakeEditorScript.edit
            = [](QObject* edited) { static_cast<FakeTableDevice*>(edited)->name = QStringLiteral("New"); };
        FakeTableDevice* device = table.newItem(view.selectionModel());
        QVERIFY(device);
        // The editor receives the channel names already in use in the table.
        QCOMPARE(fakeEditorScript.lastUsedNames, QStringList({"ch", "ch 1"}));
        QCOMPARE(table.items.last(), device);
        QCOMPARE(view.selectionModel()->currentIndex().row(), 2);
        QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view.selectionModel()->selectedRows().first().row(), 2);
        QVERIFY(device->polling);

        // A cancelled dialog and a missing one both yield a null pointer and add no row, so the
        // count stays at two loaded plus one new.
        fakeEditorScript.result = QDialog::Rejected;
        QVERIFY(!table.newItem(view.selectionModel()));
        fakeEditorScript.hasDialog = false;
        QVERIFY(!table.newItem(view.selectionModel()));
        QCOMPARE(table.rowCount(), 3);
    }

    void duplicateCopiesSettingsOnly()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(2), false);
        table.duplicate({1});
        QCOMPARE(table.rowCount(), 3);
        FakeTableDevice* copy = table.items.last();
        QCOMPARE(copy->name, QStringLiteral("D1"));
        QCOMPARE(copy->port, QStringLiteral("P1"));
        QCOMPARE(copy->baud, 9600);
        // Name, port and baud are copied but the channel "ch 1" of the source is not, so the copy
        // brings no clashing channel name.
        QVERIFY(copy->channels.isEmpty());
        QCOMPARE(table.undoStack.text(0), QStringLiteral("Add"));
    }

    void deleteStopsPollingAndUndoRestarts_data()
    {
        // The columns locked and refusing hold a row number, or -1 for none. The column current is
        // the row expected to be current after the deletion: the first removed row, or the last
        // remaining one if that is past the end. Removing 1 and 3 leaves D2 in row 1, removing row
        // 4 of five falls back to row 3, and an empty table gives -1.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("locked");
        QTest::addColumn<int>("refusing");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("messages");

        QTest::newRow("1 and 3") << QList<int>{1, 3} << -1 << -1 << QStringList{"D0", "D2", "D4"} << 1 << 0;
        QTest::newRow("last") << QList<int>{4} << -1 << -1 << QStringList{"D0", "D1", "D2", "D3"} << 3 << 0;
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << -1 << -1 << QStringList{} << -1 << 0;
        // The locked D1 survives while its neighbours go, and one message reports it. A device
        // that refuses removal, as in the next case, is kept without a message.
        QTest::newRow("locked kept") << QList<int>{0, 1, 2} << 1 << -1 << QStringList{"D1", "D3", "D4"} << 0 << 1;
        QTest::newRow("refusing channel kept")
            << QList<int>{2, 3} << -1 << 3 << QStringList{"D0", "D1", "D3", "D4"} << 2 << 0;
    }

    void deleteStopsPollingAndUndoRestarts()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, locked);
        QFETCH(int, refusing);
        QFETCH(QStringList, left);
        QFETCH(int, current);
        QFETCH(int, messages);

        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(5), false);
        if (locked >= 0) {
            // The lock is set on the device and in the access manager together.
            table.items.at(locked)->setLocked(true);
            accessControlManager.locked = true;
        }
        if (refusing >= 0)
            table.items.at(refusing)->refuseRemoval = true;
        // Holds pointers, so the comparison after undo demands the very same objects in their
        // original order, not equal copies.
        const QList<FakeTableDevice*> before = table.items;
        QTableView view;
        view.setModel(&table);
        QItemSelectionModel* selection = view.selectionModel();
        for (int row : rows)
            selection->select(table.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // Has to exist before deleteItems() so that it can count the messages shown during the
        // call.
        MessageCapture box;
        table.deleteItems(rows, selection);
        QCOMPARE(box.count(), messages);
        QCOMPARE(deviceNames(table), left);
        QCOMPARE(selection->currentIndex().row(), current);
        for (FakeTableDevice* device : table.removedItems)
            QVERIFY(!device->polling && !device->inService);
        // Taken before the undo, which empties removedItems. The check at the end makes sure that
        // something was really deleted and the loop above did not pass on an empty list.
        const int gone = int(table.removedItems.size());

        table.undoStack.undo();
        QCOMPARE(table.items, before);
        QVERIFY(table.removedItems.isEmpty());
        for (FakeTableDevice* device : table.items)
            QVERIFY(device->polling);
        QList<int> reselected;
        for (const QModelIndex& index : selection->selectedRows())
            reselected.append(index.row());
        // selectedRows() promises no order, so the rows are sorted before comparing. Undo must
        // bring back the whole original selection, including a row that was kept: 0, 1 and 2 in
        // the locked case.
        std::sort(reselected.begin(), reselected.end());
        QCOMPARE(reselected, rows);
        const QStringList channels = table.childChannelNames();
        // Five devices with one channel each must still have five different names after returning
        // to service.
        QCOMPARE(QSet<QString>(channels.cbegin(), channels.cend()).size(), 5);
        QVERIFY(gone > 0);
    }

    void editRestartsWithNewSettingsAndUndoWithOld()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(2), false);
        FakeTableDevice* device = table.items.at(1);
        const QStringList channels = device->channels;
        fakeEditorScript.edit
            = [](QObject* edited) { static_cast<FakeTableDevice*>(edited)->port = QStringLiteral("COM9"); };
        QVERIFY(table.editItem(1, false));
        QVERIFY(fakeEditorScript.lastUsedNames.isEmpty());
        // initialisedPort, unlike port, shows which setting the device was last started with, so
        // this proves a restart and not just a changed field.
        QCOMPARE(device->initialisedPort, QStringLiteral("COM9"));
        QVERIFY(device->polling);
        QCOMPARE(device->channels, channels);
        QCOMPARE(table.undoStack.text(0), QStringLiteral("Edit"));
        table.undoStack.undo();
        QCOMPARE(device->initialisedPort, QStringLiteral("P1"));
        // One initialisation each for the load, the edit and the undo.
        QCOMPARE(device->initCalls, 3);

        // Locked, cancelled, no dialog: no step.
        fakeEditorScript.result = QDialog::Rejected;
        // editItem() also returns true when the dialog is cancelled or absent; of the cases here,
        // only the locked device gives false.
        QVERIFY(table.editItem(0, false));
        fakeEditorScript.result = QDialog::Accepted;
        fakeEditorScript.hasDialog = false;
        QVERIFY(table.editItem(0, false));
        device->setLocked(true);
        accessControlManager.locked = true;
        MessageCapture box;
        QVERIFY(!table.editItem(1, false));
        QCOMPARE(box.count(), 1);
        QCOMPARE(table.undoStack.count(), 1);
        // The script's edit function still writes COM9, so P0 shows that neither attempt on row 0
        // changed the device.
        QCOMPARE(table.items.at(0)->port, QStringLiteral("P0"));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("rows");

        // Two rows are loaded, so 3 means one was added and 1 means one was removed. The Alt+arrow
        // keys are not consumed and move nothing. Ctrl+Z is consumed although loading left nothing
        // to undo, hence still 2.
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false << 2;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << false << 2;
        QTest::newRow("D") << int(Qt::Key_D) << 0 << true << 3;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << true << 3;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << true << 1;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << true << 2;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(int, rows);
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(2), false);
        QTableView view;
        view.setModel(&table);
        view.selectionModel()->setCurrentIndex(table.index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The event goes straight to the filter, so the view needs neither focus nor to be shown.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(table.eventFilter(&view, &event), handled);
        QCOMPARE(table.rowCount(), rows);
    }

    void contextMenuHasNoMoveEntries()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(1), false);
        // Loading records no undo step; the duplicate provides the one behind the final "Undo Add"
        // entry.
        table.duplicate({0});
        QMenu menu;
        table.fillContextMenu(&menu, {0}, 0, nullptr);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(texts,
                 QStringList({"Edit       -  Enter", "Delete     -  Del", "Duplicate  -  D", "New        -  N", "|",
                              "Export to file", "Import from file", "|", "Undo Add"}));
    }

    void analysisTableNeverPutsDevicesIntoService()
    {
        FakeDeviceTable table(true);
        // Loaded as an import, yet an analysis table must ask nothing.
        table.loadFromXml(deviceTableText(2), true);
        QVERIFY(table.askedAbout.isEmpty());
        QCOMPARE(table.childChannelNames(), QStringList({"ch", "ch"})); // recorded names stay
        for (FakeTableDevice* device : table.items) {
            QVERIFY(device->parsedInAnalysis);
            QCOMPARE(device->activateCalls, 0);
            QVERIFY(!device->polling);
        }
        // Must be registered before undo() prints the message. Qt Test also fails the test if an
        // expected message does not appear.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("AbstractParentTableModelTemplate_AddItemsCommand<T>::undo\\(\\) "
                                                "\\[with T = FakeTableDevice\\].*Model in Analyze mode!"));
        // Stepping back and forth must leave both rows in place and move nothing to removedItems.
        table.undoStack.undo();
        table.undoStack.redo();
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(table.removedItems.isEmpty());
    }

    void everyDeviceIsFreedOnce()
    {
        {
            FakeDeviceTable table(false);
            table.loadFromXml(deviceTableText(4), false);
            table.deleteItems({0, 2}, nullptr);
            table.duplicate({0});
            table.undoStack.undo();
            table.editItem(0, false);
            table.loadFromXml(deviceTableText(1, 7), true);
            table.undoStack.undo();
            // Deleted devices stay alive for undo: the four loaded ones still exist, along with at
            // least one from the duplicate or the import.
            QVERIFY(fakeDeviceLives.alive() > 4);
        }
        QCOMPARE(fakeDeviceLives.alive(), 0);
    }

    void saveRoundTrip()
    {
        FakeDeviceTable table(false);
        table.loadFromXml(deviceTableText(2), false);
        FakeDeviceTable copy(false);
        // The saved names are already unique, "ch" and "ch 1", so loading them into a second table
        // must not rename them again.
        copy.loadFromXml(table.saveToXml(), false);
        QCOMPARE(deviceNames(copy), deviceNames(table));
        QCOMPARE(copy.childChannelNames(), table.childChannelNames());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VARNIX_TEST_MAIN(TestParentTableTemplate)
#include "tst_parenttabletemplate.moc"
