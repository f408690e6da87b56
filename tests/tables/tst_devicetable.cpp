/*
 * Checks an item table model through fake devices: adding, deleting and editing, each with undo
 * and redo, and the signals and selection that a view depends on. The tests fill a FakeDeviceTable
 * by XML or addItems, step through its undoStack and then read items, removedItems and the call
 * counters of the devices. Tables are local to their test, so they are gone when cleanup runs and
 * finds out whether a device was left alive. The table's constructor flag selects analysis mode,
 * in which devices are not activated.
 */
#include "TestMain.h"

#include "ItemTableFakes.h"
#include "app/access/AccessControlManager.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

namespace {

// Builds devices D0, D1 and so on with ports P0, P1, each with a channel of the same name "ch".
// The name's digit equals the source row, which lets the delete tests tell rows apart by text.
QString devicesText(int count)
{
    QString text = QStringLiteral("<fakeDevices>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<device name=\"D%1\" port=\"P%1\"><channel name=\"ch\"/></device>").arg(i);
    return text + QStringLiteral("</fakeDevices>");
}

// The caller hands the device to a table with addItems and does not delete it; the count in
// cleanup would reveal one that nobody frees.
FakeTableDevice* newDevice(const QString& name, const QStringList& channels)
{
    auto* device = new FakeTableDevice;
    device->name = name;
    device->channels = channels;
    return device;
}

// Records the hold flag the device had while its settings were copied in.
class HoldRecordingTable : public FakeDeviceTable
{
public:
    HoldRecordingTable()
        : FakeDeviceTable(false)
    { }
    void copyItemSettings(FakeTableDevice* target, const FakeTableDevice* source) override
    {
        // Recorded before the copy is forwarded, so it is the flag as the caller left it.
        heldDuringCopy.append(target->updatingSettings);
        FakeDeviceTable::copyItemSettings(target, source);
    }
    QList<bool> heldDuringCopy;
};

} // namespace

class TestDeviceTable : public QObject
{
    Q_OBJECT

private slots:
    // The script is global, so it is reset before each test; otherwise an edit set by one test
    // would also run in the next.
    void init() { fakeEditorScript = FakeEditorScript_t(); }
    void cleanup() { QCOMPARE(fakeDeviceLives.alive(), 0); }

    void addAnnouncesInsertThenChangeOverAllColumns()
    {
        FakeDeviceTable table(false);
        QStringList events;
        connect(&table, &QAbstractItemModel::rowsInserted, &table, [&](const QModelIndex& parent, int first, int last) {
            // A valid parent would add "!" to the text and break the comparison: rows of this flat
            // table must be announced at the top level.
            events.append(QStringLiteral("inserted %1-%2%3").arg(first).arg(last).arg(parent.isValid() ? "!" : ""));
        });
        connect(&table, &QAbstractItemModel::dataChanged, &table,
                [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    // An empty role list tells views that all roles may have changed, hence the
                    // expected 0. The range has to reach from column 0 to column 1 of the new row.
                    events.append(QStringLiteral("changed %1,%2-%3,%4 roles %5")
                                      .arg(from.row())
                                      .arg(from.column())
                                      .arg(to.row())
                                      .arg(to.column())
                                      .arg(roles.size()));
                });
        table.addItems({newDevice(QStringLiteral("A"), {})}, true);
        QCOMPARE(events, QStringList({"inserted 0-0", "changed 0,0-0,1 roles 0"}));
        QVERIFY(table.isSavePending());
        QCOMPARE(table.undoStack.count(), 1);
    }

    void clashingChannelNameBecomesUnique()
    {
        FakeDeviceTable table(false);
        table.addItems({newDevice(QStringLiteral("A"), {"rpm", "temp"})}, true);
        table.addItems({newDevice(QStringLiteral("B"), {"temp", "load"})}, true);
        const QStringList names = table.childChannelNames();
        QCOMPARE(names.size(), 4);
        // The set drops duplicates, so four names remain only if the second "temp" was renamed.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 4);
        // Only the clashing name may change; "load" is unique and stays as given.
        QCOMPARE(table.items.at(1)->channels.at(1), QStringLiteral("load"));
    }

    void undoneAddShowsTheSameObjectsAgain()
    {
        FakeDeviceTable table(false);
        // One device is there beforehand, so the added ones start at row 1 and undo has to take
        // out just those.
        table.loadFromXml(devicesText(1), false);
        FakeTableDevice* a = newDevice(QStringLiteral("A"), {"x"});
        FakeTableDevice* b = newDevice(QStringLiteral("B"), {"y"});
        table.addItems({a, b}, true);
        table.undoStack.undo();
        QCOMPARE(table.rowCount(), 1);
        // Undo parks the devices instead of deleting them, in their old order, so that redo can
        // put the same objects back and pointers to them stay valid.
        QCOMPARE(table.removedItems, QList<FakeTableDevice*>({a, b}));
        QCOMPARE(a->deactivateCalls, 1);
        QVERIFY(!a->inService && !b->inService);
        table.undoStack.redo();
        QCOMPARE(table.items, QList<FakeTableDevice*>({table.items.first(), a, b}));
        QVERIFY(table.removedItems.isEmpty());
        // Once for the add and once for the redo.
        QCOMPARE(a->activateCalls, 2);
        QVERIFY(a->polling && b->polling);
    }

    void analysisUndoOfAddChangesNothingAndRedoAddsNothingTwice()
    {
        FakeDeviceTable table(true);
        FakeTableDevice* a = newDevice(QStringLiteral("A"), {"x"});
        table.addItems({a}, true);
        // Has to be registered before the undo that prints it. Qt Test also fails the test if the
        // message does not come, so this checks the refusal too.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("AddItemsCommand<T>::undo\\(\\).*Model in Analyze mode!"));
        table.undoStack.undo();
        QCOMPARE(table.items, QList<FakeTableDevice*>({a}));
        QVERIFY(table.removedItems.isEmpty());
        QCOMPARE(a->deactivateCalls, 0);
        // The undo left the device in place, so a redo that simply inserted again would list it
        // twice.
        table.undoStack.redo();
        QCOMPARE(table.items, QList<FakeTableDevice*>({a}));
        QCOMPARE(a->activateCalls, 0);
    }

    // The selected row after a delete is counted in the view, which may sort.
    void deleteThroughSortingProxy_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("current");
        // Without D3 the rows are D0, D1, D2, D4; row 3, where D3 was, now shows D4.
        QTest::newRow("direct") << false << "D4";
        // The view shows D4, D3, D2, D1, D0, so D3 is in view row 1. After the delete that row
        // shows D2, whereas counting in source rows would pick another device.
        QTest::newRow("descending proxy") << true << "D2";
    }

    void deleteThroughSortingProxy()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, current);
        FakeDeviceTable table(false);
        table.loadFromXml(devicesText(5), false);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&table);
        QTableView view;
        if (sorted) {
            proxy.sort(0, Qt::DescendingOrder);
            view.setModel(&proxy);
        } else {
            view.setModel(&table);
        }
        QItemSelectionModel* selection = view.selectionModel();
        const QAbstractItemModel* shown = selection->model();
        // Tests name devices by source row; with the proxy this has to be mapped to the row in the
        // view before it can be selected.
        auto shownIndexOf = [&](int sourceRow) {
            return sorted ? proxy.mapFromSource(table.index(sourceRow, 0)) : table.index(sourceRow, 0);
        };
        selection->select(shownIndexOf(3), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        // The rows to delete are source rows, while the selection belongs to the model that the
        // view shows.
        table.deleteItems({3}, selection);
        QCOMPARE(shown->data(selection->currentIndex()).toString(), current);
        QCOMPARE(selection->selectedRows().size(), 1);
        QCOMPARE(shown->data(selection->selectedRows().first()).toString(), current);

        table.undoStack.undo();
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(selection->selectedRows().size(), 1);
        // Undo selects the device that came back, wherever the sorting puts it.
        QCOMPARE(shown->data(selection->selectedRows().first()).toString(), QStringLiteral("D3"));
    }

    void editUndoHoldsThePollWhileCopying()
    {
        HoldRecordingTable table;
        table.loadFromXml(devicesText(2), false);
        FakeTableDevice* device = table.items.at(0);
        const QStringList channels = device->channels;
        // Stands in for a person at the editor: the function runs on the edited object and changes
        // its port.
        fakeEditorScript.edit
            = [](QObject* edited) { static_cast<FakeTableDevice*>(edited)->port = QStringLiteral("COM7"); };
        QVERIFY(table.editItem(0, false));
        // Taken after the edit, so the comparison below counts only the initialisation that the
        // undo causes.
        const int initsAfterEdit = device->initCalls;
        table.undoStack.undo();
        QCOMPARE(device->port, QStringLiteral("P0"));
        QCOMPARE(device->initCalls, initsAfterEdit + 1);
        // The port seen at initialisation must be the restored one: initialising before the copy
        // would leave the device running on COM7.
        QCOMPARE(device->initialisedPort, QStringLiteral("P0"));
        QVERIFY(!device->updatingSettings);
        QCOMPARE(device->channels, channels);
        // Undo copies the settings back into the same object and does not replace it.
        QCOMPARE(table.items.at(0), device);
        // Redo, undo: each copy ran with the hold set.
        QVERIFY(!table.heldDuringCopy.isEmpty());
        // The check above keeps this one from passing with no copy recorded at all.
        QVERIFY(!table.heldDuringCopy.contains(false));
    }
};

VARNIX_TEST_MAIN(TestDeviceTable)
#include "tst_devicetable.moc"
