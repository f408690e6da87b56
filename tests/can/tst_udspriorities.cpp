/*
 * Drives priority editing in a UDSChannelModel the way a user does, through double clicks, the
 * context menu and a key press on a QTableView that shows the model through a sorting proxy. A
 * test loads a small XML table, acts on the view or the model, then compares the priorityGroup
 * values and often the undo stack. View rows and table rows can differ, so the helpers take table
 * rows and map them through the proxy. Menus and dialogs run their own event loop, so the timer
 * that answers them has to be started before the event that opens them.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "channels/Channels.h"
#include "lib/Units.h"
#include "tables/RatioLabelTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Channels a, b, c, ... with the given priorities.
QString priorityTable(const QList<int>& priorities)
{
    // For {2, 5} this gives channel a with uniqueId 1, command 0100 and priority 2, and channel b
    // with uniqueId 2, command 0101 and priority 5. The index is written as two hex digits.
    QString text = QStringLiteral("<UDSChannels>");
    for (int i = 0; i < priorities.size(); ++i)
        text += QStringLiteral("<UDSChannel name=\"%1\" uniqueId=\"%2\" command=\"01%3\" priorityGroup=\"%4\"/>")
                    .arg(QChar('a' + i))
                    .arg(i + 1)
                    .arg(i, 2, 16, QLatin1Char('0'))
                    .arg(priorities.at(i));
    return text + QStringLiteral("</UDSChannels>");
}

// Reads model.items directly, so the result is in table order whatever the proxy sorts by.
QList<int> priorities(const UDSChannelModel& model)
{
    QList<int> result;
    for (const UDSChannel* channel : model.items)
        result << channel->parameters.priorityGroup;
    return result;
}

// Picks the entry `text` of the next popup menu, or of its submenu `submenu`;
// records the top menu's entries.
void chooseInNextMenu(const QString& submenu, const QString& text, QStringList* entries)
{
    // Returns at once; the lambda fires later, inside the event loop of the open menu. The strings
    // are captured as copies because the caller's temporaries are gone by then, while the list
    // behind `entries` must outlive the menu.
    QTimer::singleShot(50, [=]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        // The loop runs on after a match so that `entries` gets the whole top menu, with
        // separators as "|".
        for (QAction* action : menu->actions()) {
            *entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (action->text() == (submenu.isEmpty() ? text : submenu))
                chosen = action;
        }
        // Without a match the menu must still be closed, or its event loop would keep the test
        // waiting.
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        if (submenu.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        // The Right key opens the submenu of the active entry. The second timer gives it time to
        // become the active popup; if the top menu is still the active one, nothing opened and the
        // menu is closed.
        QTest::keyClick(menu, Qt::Key_Right);
        QTimer::singleShot(50, [=]() {
            auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!sub || sub == menu) {
                menu->close();
                return;
            }
            for (QAction* action : sub->actions())
                if (action->text() == text)
                    sub->setActiveAction(action);
            QTest::keyClick(sub, Qt::Key_Return);
        });
    });
}

} // namespace

class TestUdsPriorities : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Members are destroyed in reverse order, so the view goes before the proxy and the proxy
    // before the model it reads from.
    std::unique_ptr<UDSChannelModel> model;
    std::unique_ptr<QSortFilterProxyModel> proxy;
    std::unique_ptr<QTableView> view;

    // The view's double click on the cell of a table row.
    void doubleClick(int sourceRow, int column)
    {
        // Proves that the cell is really laid out at its visible place, then emits the signal by
        // hand. The slot receives a proxy index, not a table index.
        const QModelIndex shown = proxy->mapFromSource(model->index(sourceRow, column));
        QCOMPARE(view->indexAt(view->visualRect(shown).center()), shown);
        emit view->doubleClicked(shown);
    }

    QPoint cellCenter(int sourceRow, int column) const
    {
        return view->visualRect(proxy->mapFromSource(model->index(sourceRow, column))).center();
    }

    // The event goes to the view itself because that is where init() installs the model as event
    // filter. sendEvent() is synchronous, so a menu opened by it has been answered and closed when
    // this returns.
    void contextMenuAt(const QPoint& viewportPos)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPos, view->viewport()->mapToGlobal(viewportPos));
        QCoreApplication::sendEvent(view.get(), &event);
    }

    void selectSourceRows(const QList<int>& rows)
    {
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(proxy->mapFromSource(model->index(row, 0)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    // The temporary home is in place before MySettings is first used, since
    // everyStepSavesTheFile() overwrites a file in its settingsDir.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        Units::init();
        MySettings::instance();
        channels.initChannels();
    }

    void init()
    {
        model = std::make_unique<UDSChannelModel>(false);
        proxy = std::make_unique<QSortFilterProxyModel>();
        proxy->setSourceModel(model.get());
        view = std::make_unique<QTableView>();
        view->setModel(proxy.get());
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Input reaches the model by two routes: the event filter sees key presses and context
        // menu events, the connection below delivers double clicks.
        view->installEventFilter(model.get());
        connect(view.get(), &QTableView::doubleClicked, model.get(), &UDSChannelModel::slot_action_doubleClicked);
        view->resize(1200, 400);
    }

    void cleanup()
    {
        view.reset();
        proxy.reset();
        model.reset();
    }

    void doubleClickToggles()
    {
        model->loadFromXml(priorityTable({2, 5}), false);
        // Shown reversed, so view rows and table rows differ.
        proxy->sort(UDSChannelModel::NameColumn, Qt::DescendingOrder);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        // Row 1 holds 5. A nonzero priority toggles to 0 and 0 toggles to 1, so the second double
        // click gives 1 and not the old 5; it takes two undo steps to get 5 back.
        doubleClick(1, UDSChannelModel::PriorityColumn);
        QCOMPARE(priorities(*model), (QList<int>{2, 0}));
        QCOMPARE(model->data(model->index(1, 0)).toString(), QStringLiteral("0/1"));
        doubleClick(1, UDSChannelModel::PriorityColumn);
        QCOMPARE(priorities(*model), (QList<int>{2, 1}));
        QCOMPARE(model->undoStack.count(), 2);
        QCOMPARE(model->undoStack.undoText(), QStringLiteral("Change priority"));
        QCOMPARE(changed.count(), 2);
        // The reported range is just the one changed cell, in table coordinates.
        QCOMPARE(changed.last().at(0).toModelIndex(), model->index(1, 0));
        QCOMPARE(changed.last().at(1).toModelIndex(), model->index(1, 0));
        model->undoStack.undo();
        model->undoStack.undo();
        QCOMPARE(priorities(*model), (QList<int>{2, 5}));
        // Checks that neither the edits nor the undo steps left the list locked; the probe gives
        // its own lock back at once.
        QVERIFY(model->listMutex.tryLock());
        model->listMutex.unlock();
    }

    void doubleClickOnNameOpensEditor()
    {
        model->loadFromXml(priorityTable({3}), false);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        bool opened = false;
        // Started before the double click, because that call returns only after the dialog is
        // closed. Rejecting the dialog must leave no undo command.
        QTimer::singleShot(100, [&opened]() {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        doubleClick(0, UDSChannelModel::NameColumn);
        QVERIFY(opened);
        QCOMPARE(model->undoStack.count(), 0);
        QCOMPARE(priorities(*model), QList<int>{3});
    }

    void menuSetsPriorityOnSelection()
    {
        model->loadFromXml(priorityTable({2, 7, 0, 4}), false);
        proxy->sort(UDSChannelModel::NameColumn, Qt::DescendingOrder);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Rows 0, 2 and 3 are selected, row 1 is not, so {2, 7, 0, 4} becomes {9, 7, 9, 9}. The
        // stored priority is the index of the chosen label, here 9 for "1/100". All three rows
        // belong to one command, so a single undo restores them.
        selectSourceRows({3, 2, 0});
        QStringList entries;
        chooseInNextMenu(QStringLiteral("Priority"), QStringLiteral("1/100"), &entries);
        contextMenuAt(cellCenter(2, UDSChannelModel::NameColumn));
        QCOMPARE(entries.value(0), QStringLiteral("Priority"));
        QCOMPARE(entries.value(1), QStringLiteral("Disable all"));
        QCOMPARE(entries.value(2), QStringLiteral("|"));
        QCOMPARE(RatioLabelTable::instance().labels.at(9), QStringLiteral("1/100"));
        QCOMPARE(priorities(*model), (QList<int>{9, 7, 9, 9}));
        QCOMPARE(model->undoStack.undoText(), QStringLiteral("Set priority"));
        model->undoStack.undo();
        QCOMPARE(priorities(*model), (QList<int>{2, 7, 0, 4}));
        model->undoStack.redo();
        QCOMPARE(priorities(*model), (QList<int>{9, 7, 9, 9}));
    }

    void menuWithoutSelection()
    {
        model->loadFromXml(priorityTable({1, 0, 12}), false);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QStringList entries;
        // With no row selected the menu offers no "Priority" entry, but "Disable all" still acts
        // on the whole table, including rows that are already 0.
        chooseInNextMenu(QString(), QStringLiteral("Disable all"), &entries);
        contextMenuAt(cellCenter(1, UDSChannelModel::NameColumn));
        QVERIFY(!entries.contains(QStringLiteral("Priority")));
        QCOMPARE(entries.value(0), QStringLiteral("Disable all"));
        QCOMPARE(entries.value(1), QStringLiteral("|"));
        QVERIFY(entries.size() > 2); // the template's entries follow
        QCOMPARE(priorities(*model), (QList<int>{0, 0, 0}));
        QCOMPARE(model->data(model->index(2, 0)).toString(), QStringLiteral("0/1"));
        QCOMPARE(model->undoStack.undoText(), QStringLiteral("Disable all"));
        model->undoStack.undo();
        QCOMPARE(priorities(*model), (QList<int>{1, 0, 12}));
    }

    void disableAllOnEmptyTable()
    {
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        // A command is pushed even when there are no rows, but neither it nor its undo may emit
        // dataChanged, as there is no cell to report.
        model->disableAll();
        QCOMPARE(model->undoStack.count(), 1);
        QCOMPARE(changed.count(), 0);
        model->undoStack.undo();
        QCOMPARE(changed.count(), 0);
    }

    // Rows selected bottom-up under a sorting proxy arrive as ascending table rows.
    void keyPressGetsSortedSourceRows()
    {
        model->loadFromXml(priorityTable({1, 2, 3, 4}), false);
        proxy->sort(UDSChannelModel::NameColumn, Qt::DescendingOrder);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->setFocus();
        selectSourceRows({0, 1, 3});
        // NoUpdate moves the current cell without touching the selection made above.
        view->selectionModel()->setCurrentIndex(proxy->mapFromSource(model->index(0, 0)),
                                                QItemSelectionModel::NoUpdate);
        QTest::keyClick(view.get(), Qt::Key_D); // duplicate: one new row per selected row, in row order
        QCOMPARE(model->rowCount(), 7);
        // Copies of rows 0, 1 and 3 follow the four originals, so their priorities end the list as
        // 1, 2, 4. Taken in view order they would come out as 4, 2, 1.
        QCOMPARE(priorities(*model), (QList<int>{1, 2, 3, 4, 1, 2, 4}));
    }

    // After a change outside the stack an older command touches no missing row.
    void commandsSkipMissingRows()
    {
        model->loadFromXml(priorityTable({5, 6, 7}), false);
        model->setPriority({0, 2}, 3);
        QCOMPARE(priorities(*model), (QList<int>{3, 6, 3}));
        model->removedItems.append(model->items.takeLast()); // a change outside the stack
        // The command still refers to rows 0 and 2, but only two rows are left: row 0 goes back to
        // 5 and row 2 is skipped. Redo has to skip it in the same way.
        model->undoStack.undo();
        QCOMPARE(priorities(*model), (QList<int>{5, 6}));
        model->undoStack.redo();
        QCOMPARE(priorities(*model), (QList<int>{3, 6}));
    }

    void everyStepSavesTheFile()
    {
        const QString path = MySettings::instance().settingsDir.filePath(QStringLiteral("UDSChannels.xml"));
        {
            // The inner scope closes the file, which flushes it to disk before loadFromFile()
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(priorityTable({4, 8}).toUtf8());
        }
        model->loadFromFile();
        QCOMPARE(priorities(*model), (QList<int>{4, 8}));
        // Opens the file anew on each call. If it can't be opened the text is empty, so the
        // polling below simply tries again.
        auto fileText = [&path]() {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        model->disableAll();
        // Polls because the save need not be finished when disableAll() returns. Undo has to write
        // the file too, which the last check waits for.
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains(QStringLiteral("priorityGroup=\"0\"")), 5000);
        QVERIFY(!fileText().contains(QStringLiteral("priorityGroup=\"8\"")));
        model->undoStack.undo();
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains(QStringLiteral("priorityGroup=\"8\"")), 5000);
    }
};

VARNIX_TEST_MAIN(TestUdsPriorities)
#include "tst_udspriorities.moc"
