/*
 * Exercises the channel table model template through FakeChannelTable, whose fake channels count
 * their lives and their added and removed calls. Adding, moving, deleting and editing go through
 * the table's undo stack, and the tests check row order, selection, names and object identity
 * after a step, its undo and its redo. Removed channels are kept in removedItems so that undo can
 * bring back the same objects. The fake editor script and the access lock are globals shared
 * between tests: init() resets them, and cleanup() checks that no channel is left alive.
 */
#include "TestMain.h"

#include "ItemTableFakes.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "app/access/AccessControlManager.h"
#include "lib/MessageCapture.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Names go into the XML without escaping, so they must not contain characters such as a quote or
// an ampersand. Each channel gets the value 7.
QString channelTableText(const QStringList& names)
{
    QString text = QStringLiteral("<fakeChannels>");
    for (const QString& name : names)
        text += QStringLiteral("<fakeChannel name=\"%1\" value=\"7\"/>").arg(name);
    return text + QStringLiteral("</fakeChannels>");
}

// Joins the names without a separator, so a table of A, B, C and "B 1" reads "ABCB 1".
QString channelOrder(FakeChannelTable& table)
{
    return table.itemNames().join(QString());
}

// Returns table rows even when the selection belongs to a proxy. They are sorted because a
// selection lists its rows in no dependable order.
QList<int> selectedSourceRows(const QItemSelectionModel& selection, const QSortFilterProxyModel* proxy)
{
    QList<int> rows;
    for (const QModelIndex& index : selection.selectedRows())
        rows.append(proxy ? proxy->mapToSource(index).row() : index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A table of single-letter channels A, B, C, ... whose values count down, so a
// proxy sorting by value ascending shows them in reverse.
void fillLetters(FakeChannelTable& table, int count)
{
    QList<FakeTableChannel*> channels;
    for (int i = 0; i < count; ++i) {
        auto* channel = new FakeTableChannel;
        channel->setName(QString(QChar('A' + i)));
        // With a count of 3, A gets 3, B gets 2 and C gets 1.
        channel->value = count - i;
        channels.append(channel);
    }
    // False adds the channels without an undo step, so tests start with an empty history.
    table.addChannels(channels, false);
}

// A theme holding the menu's icons, so their names can be checked offscreen.
void installMenuIconTheme(const QString& folder)
{
    const QString theme = folder + QStringLiteral("/menutest");
    QDir().mkpath(theme + QStringLiteral("/16x16"));
    // Qt recognises a folder as an icon theme only through its index.theme, which must also list
    // the subfolder with the images.
    QFile index(theme + QStringLiteral("/index.theme"));
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=menutest\nDirectories=16x16\n\n[16x16]\nSize=16\n");
    index.close();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (const char* name : {"accessories-text-editor", "edit-delete", "edit-copy", "list-add", "go-up", "go-down",
                             "edit-undo", "edit-redo"})
        image.save(theme + QStringLiteral("/16x16/") + QLatin1String(name) + QStringLiteral(".png"));
    // The search path and the theme name apply to the whole application, and the folder has to
    // exist while the icons are looked up.
    QIcon::setThemeSearchPaths({folder});
    QIcon::setThemeName(QStringLiteral("menutest"));
}

QStringList menuIcons(const QMenu& menu)
{
    // An action without an icon adds an empty string, so the list stays in step with the menu's
    // entries; separators are skipped.
    QStringList names;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            names.append(action->icon().name());
    return names;
}

// Call this right before the action that asks. The zero timer cannot run until the message box
// starts its own event loop, and there it presses the chosen button.
void answerNextQuestion(QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(answer)->click();
    });
}

QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

} // namespace

// Tables are local to the tests, so by the time cleanup() runs they have been destroyed together
// with the channels they own.
class TestChannelTableTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a script or lock set by one cannot affect the
    // next.
    void init()
    {
        fakeEditorScript = FakeEditorScript_t();
        accessControlManager.locked = false;
    }
    void cleanup()
    {
        accessControlManager.locked = false;
        // Catches a channel that was leaked by the test that has just ended, or one that was
        // destroyed twice.
        QCOMPARE(fakeChannelLives.alive(), 0);
    }

    // A name already in the table gets the next free number, and each import is a step of its own.
    void importsGetUniqueNamesAndUndoSeparately()
    {
        FakeChannelTable table(false);
        table.loadFromXml(channelTableText({"Oil"}), false);
        QVERIFY(table.undoStack.count() == 0);
        table.loadFromXml(channelTableText({"Oil"}), true);
        table.loadFromXml(channelTableText({"Oil"}), true);
        QCOMPARE(table.itemNames(), QStringList({"Oil", "Oil 1", "Oil 2"}));
        QCOMPARE(table.undoStack.count(), 2);
        QCOMPARE(table.undoStack.text(1), QStringLiteral("Add"));
        // Two of one name in one file get two names as well.
        table.loadFromXml(channelTableText({"Gas", "Gas"}), true);
        QCOMPARE(table.itemNames().mid(3), QStringList({"Gas", "Gas 1"}));

        // The pointer is kept to show later that redo brings back this very object and not a new
        // one.
        FakeTableChannel* oil1 = table.items.at(1);
        table.undoStack.undo();
        table.undoStack.undo();
        table.undoStack.undo();
        QCOMPARE(table.itemNames(), QStringList({"Oil"}));
        // The three undone steps had added one, one and two channels, so four objects are waiting
        // for a redo.
        QCOMPARE(table.removedItems.size(), 4);
        QCOMPARE(table.changeDepth, 0);
        // Redo shows the same objects again.
        table.undoStack.redo();
        QCOMPARE(table.items.at(1), oil1);
        QCOMPARE(oil1->name(), QStringLiteral("Oil 1"));
        // Called once for the import and once for the redo; the undo in between accounts for the
        // single removed call.
        QCOMPARE(oil1->addedCalls, 2);
        QCOMPARE(oil1->removedCalls, 1);
    }

    void argumentsFollowTheChannel()
    {
        FakeChannelTable table(false);
        fillLetters(table, 3);
        FakeTableChannel* b = table.items.at(1);
        FakeChannelArgument argument;
        // The link has two sides: the argument points to its channel, and the channel lists the
        // argument as a user.
        argument.setChannel(b);
        b->addArgument(&argument);
        // The channel is in use: the removal question comes first; No keeps it.
        answerNextQuestion(QMessageBox::No);
        table.deleteChannels({1}, nullptr);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(argument.channel, b);
        answerNextQuestion(QMessageBox::Yes);
        table.deleteChannels({1}, nullptr);
        QCOMPARE(table.rowCount(), 2);
        // Deleting clears the argument's pointer, so it does not refer to a channel outside the
        // table. Undo has to set it again.
        QVERIFY(!argument.channel);
        table.undoStack.undo();
        QCOMPARE(argument.channel, b);

        // An added channel that was undone lets go as well, and is bound again on redo.
        table.duplicate({0});
        FakeTableChannel* copy = table.items.last();
        FakeChannelArgument second;
        second.setChannel(copy);
        copy->addArgument(&second);
        table.undoStack.undo();
        QVERIFY(!second.channel);
        table.undoStack.redo();
        QCOMPARE(second.channel, copy);
    }

    // Loading with the second argument true counts as a user's change: views are told about the
    // new row and a save is scheduled.
    void addAnnouncesRowsAndRestartsSave()
    {
        FakeChannelTable table(false);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        table.loadFromXml(channelTableText({"A"}), true);
        QCOMPARE(inserted.count(), 1);
        // The signal carries parent, first row and last row, so argument 1 is the first inserted
        // row.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(changed.count(), 1);
        // Argument 1 of dataChanged is the bottom right index; column 1 shows that the refresh
        // reaches the second column.
        QCOMPARE(changed.first().at(1).value<QModelIndex>().column(), 1);
        QVERIFY(table.isSavePending());
    }

    // An analysis table shows stored data, so equal names stay equal, the channels get no added
    // call and nothing is saved. The add step refuses to be undone, and only a message reports it.
    void analysisTableKeepsNamesAndRefusesAddUndo()
    {
        FakeChannelTable table(true);
        table.loadFromXml(channelTableText({"Oil", "Oil"}), true);
        QCOMPARE(table.itemNames(), QStringList({"Oil", "Oil"}));
        QVERIFY(table.items.first()->parsedInAnalysis);
        QCOMPARE(table.items.first()->addedCalls, 0);
        // The text is matched as a regular expression, so the parentheses and brackets of the
        // function signature are escaped.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("AbstractChannelTableModelTemplate_AddChannelsCommand<T>::undo\\(\\) "
                                                "\\[with T = FakeTableChannel\\].*Model in Analyze mode!"));
        table.undoStack.undo();
        QCOMPARE(table.rowCount(), 2);
        // The redo after a refused undo must not insert a second time.
        table.undoStack.redo();
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(table.removedItems.isEmpty());
        QVERIFY(!table.isSavePending());
    }

    // Loading must not mark the table as changed, and destroying a table with a save still pending
    // must not write the file.
    void loadingTheFileMakesNoStepAndWritesNothing()
    {
        const QString path = MySettings::instance().settingsDir.filePath(QStringLiteral("fakeChannels.xml"));
        const QByteArray content = channelTableText({"A", "B"}).toUtf8();
        {
            // The block closes the file, so the content is on disk before the table reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        {
            FakeChannelTable table(false);
            table.loadFromFile();
            QCOMPARE(table.rowCount(), 2);
            QCOMPARE(table.undoStack.count(), 0);
            QVERIFY(!table.isSavePending());
            // A setup change through the channel itself is no step, only a save.
            emit table.items.first()->signal_setupChanged();
            QVERIFY(table.isSavePending());
            QCOMPARE(table.undoStack.count(), 0);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content has no line breaks, while saveToXml() starts a new line after the root tag,
        // so even a rewrite with the same channels would be noticed.
        QCOMPARE(file.readAll(), content);
        file.close();
        QFile::remove(path);
    }

    // The rows to move are table rows, while the direction is meant as seen in the view. The last
    // two columns give the expected selection and current row, again as table rows.
    void move_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("current");

        QTest::newRow("2 up") << 5 << QList<int>{2} << -1 << false << "ACBDE" << QList<int>{1} << 1;
        QTest::newRow("2 down") << 5 << QList<int>{2} << 1 << false << "ABDCE" << QList<int>{3} << 3;
        // Separate rows are gathered into one block: the first moves by one and the rest follow
        // it. B goes to row 0 and D lands right behind it, giving BDACE.
        QTest::newRow("1,3 up") << 5 << QList<int>{1, 3} << -1 << false << "BDACE" << QList<int>{0, 1} << 0;
        // Moving down works from the last row: D goes to row 4 and B is placed just before it,
        // giving ACEBD.
        QTest::newRow("1,3 down") << 5 << QList<int>{1, 3} << 1 << false << "ACEBD" << QList<int>{3, 4} << 3;
        // At the edge the order stays the same, but move() still expects success and one undo
        // step.
        QTest::newRow("first up") << 5 << QList<int>{0} << -1 << false << "ABCDE" << QList<int>{0} << 0;
        QTest::newRow("last down") << 5 << QList<int>{4} << 1 << false << "ABCDE" << QList<int>{4} << 4;
        QTest::newRow("3,5 up of ten") << 10 << QList<int>{3, 5} << -1 << false << "ABDFCEGHIJ" << QList<int>{2, 3}
                                       << 2;
        // Through a proxy showing E D C B A: "up" is towards the end of the table.
        QTest::newRow("proxy 2 up") << 5 << QList<int>{2} << -1 << true << "ABDCE" << QList<int>{3} << 3;
        QTest::newRow("proxy 2 down") << 5 << QList<int>{2} << 1 << true << "ACBDE" << QList<int>{1} << 1;
        QTest::newRow("proxy top up") << 5 << QList<int>{4} << -1 << true << "ABCDE" << QList<int>{4} << 4;
        QTest::newRow("proxy bottom down") << 5 << QList<int>{0} << 1 << true << "ABCDE" << QList<int>{0} << 0;
    }

    void move()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        QFETCH(int, direction);
        QFETCH(bool, proxy);
        QFETCH(QString, order);
        QFETCH(QList<int>, selected);
        QFETCH(int, current);

        FakeChannelTable table(false);
        fillLetters(table, count);
        const QString before = channelOrder(table);
        QSortFilterProxyModel sorter;
        sorter.setSourceModel(&table);
        sorter.setSortRole(Qt::UserRole);
        sorter.sort(0, Qt::AscendingOrder);
        // Sorting by value would undo every move; the proxy order is fixed for the test.
        sorter.setDynamicSortFilter(false);
        // The cast gives both branches of the conditional one common pointer type.
        QItemSelectionModel selection(proxy ? static_cast<QAbstractItemModel*>(&sorter) : &table);
        const QSortFilterProxyModel* shownProxy = proxy ? &sorter : nullptr;
        for (int row : rows) {
            const QModelIndex index = table.index(row, 0);
            // Only the selection is set here, so the current row checked later must come from
            // moveChannel().
            selection.select(proxy ? sorter.mapFromSource(index) : index,
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        const QList<int> selectedBefore = selectedSourceRows(selection, shownProxy);

        QVERIFY(table.moveChannel(rows, direction, &selection));
        QCOMPARE(channelOrder(table), order);
        QCOMPARE(selectedSourceRows(selection, shownProxy), selected);
        const QModelIndex currentIndex = selection.currentIndex();
        QCOMPARE(proxy ? sorter.mapToSource(currentIndex).row() : currentIndex.row(), current);
        QCOMPARE(table.undoStack.count(), 1);
        QCOMPARE(table.undoStack.text(0), QStringLiteral("Move"));

        table.undoStack.undo();
        QCOMPARE(channelOrder(table), before);
        // Undo restores the selection along with the order.
        QCOMPARE(selectedSourceRows(selection, shownProxy), selectedBefore);
        QCOMPARE(table.changeDepth, 0);
    }

    // A single locked channel among the chosen rows stops the whole move, with one message and no
    // undo step. An empty list of rows is refused too.
    void moveRefusesLockedChannels()
    {
        FakeChannelTable table(false);
        fillLetters(table, 3);
        // It takes both the channel's own lock and the global one to protect a channel.
        table.items.at(1)->manufacturerLock = true;
        accessControlManager.locked = true;
        MessageCapture messages;
        QVERIFY(!table.moveChannel({0, 1}, 1, nullptr));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(channelOrder(table), QStringLiteral("ABC"));
        QVERIFY(!table.moveChannel({}, 1, nullptr));
        QCOMPARE(table.undoStack.count(), 0);
    }

    // The current row after a delete is the first deleted position, or the last remaining row if
    // that is smaller: deleting row 4 of five leaves row 3 current. It is -1 when the table is
    // empty. A locked value of -1 means that no channel is locked.
    void deleteChannels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("locked");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("current");

        QTest::newRow("1 and 3") << 5 << QList<int>{1, 3} << -1 << "ACE" << 1;
        QTest::newRow("last") << 5 << QList<int>{4} << -1 << "ABCD" << 3;
        QTest::newRow("all") << 3 << QList<int>{0, 1, 2} << -1 << "" << -1;
        // Unlike a move, a delete skips the locked channel and removes the others, so C survives
        // alone.
        QTest::newRow("five, one locked") << 5 << QList<int>{0, 1, 2, 3, 4} << 2 << "C" << 0;
    }

    void deleteChannels()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        QFETCH(int, locked);
        QFETCH(QString, order);
        QFETCH(int, current);

        FakeChannelTable table(false);
        fillLetters(table, count);
        if (locked >= 0) {
            table.items.at(locked)->manufacturerLock = true;
            accessControlManager.locked = true;
        }
        QTableView view;
        view.setModel(&table);
        QItemSelectionModel* selection = view.selectionModel();
        for (int row : rows)
            selection->select(table.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The pointers are collected before the delete, because the row numbers no longer match
        // afterwards.
        QList<FakeTableChannel*> gone;
        for (int row : rows)
            if (row != locked)
                gone.append(table.items.at(row));

        MessageCapture messages;
        table.deleteChannels(rows, selection);
        QCOMPARE(messages.count(), locked >= 0 ? 1 : 0);
        QCOMPARE(channelOrder(table), order);
        QCOMPARE(table.undoStack.count(), 1);
        // An invalid index reports row -1, which is what the "all" case expects.
        QCOMPARE(selection->currentIndex().row(), current);
        QCOMPARE(selection->selectedRows().size(), current >= 0 ? 1 : 0);
        for (FakeTableChannel* channel : gone) {
            QVERIFY(table.removedItems.contains(channel));
            QCOMPARE(channel->removedCalls, 1);
        }

        table.undoStack.undo();
        QCOMPARE(table.rowCount(), count);
        QCOMPARE(channelOrder(table), QStringLiteral("ABCDEFGHIJ").left(count));
        QList<int> reselected;
        for (const QModelIndex& index : selection->selectedRows())
            reselected.append(index.row());
        std::sort(reselected.begin(), reselected.end());
        // Undo selects the original rows again. In the locked case that includes row 2, which was
        // never removed.
        QCOMPARE(reselected, rows);
        QVERIFY(table.removedItems.isEmpty());
        QCOMPARE(table.changeDepth, 0);
    }

    void deleteThroughProxyKeepsThePositionInViewOrder()
    {
        FakeChannelTable table(false);
        fillLetters(table, 5);
        QSortFilterProxyModel sorter;
        sorter.setSourceModel(&table);
        sorter.setSortRole(Qt::UserRole);
        sorter.sort(0, Qt::AscendingOrder); // shows E D C B A
        QItemSelectionModel selection(&sorter);
        // The rows are table rows, B and D, although the selection belongs to the proxy.
        table.deleteChannels({1, 3}, &selection);
        // B stood at view row 3; the view now shows E C A, so its last row is current.
        QCOMPARE(channelOrder(table), QStringLiteral("ACE"));
        // The last view row holds A, which is row 0 of the table.
        QCOMPARE(sorter.mapToSource(selection.currentIndex()).row(), 0);
        QCOMPARE(selection.selectedRows().size(), 1);
    }

    // While the channel is deleted its name is free, and a load takes it. The returning channel
    // goes back to row 0 but gets a new name; the one that arrived later keeps "Oil".
    void undoneDeleteTakesAUniqueName()
    {
        FakeChannelTable table(false);
        table.loadFromXml(channelTableText({"Oil", "Gas"}), false);
        FakeTableChannel* oil = table.items.first();
        table.deleteChannels({0}, nullptr);
        // A load makes no step, so the history still ends with the delete.
        table.loadFromXml(channelTableText({"Oil"}), false);
        table.undoStack.undo();
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.items.first(), oil);
        QCOMPARE(oil->name(), QStringLiteral("Oil 1"));
        QCOMPARE(table.itemNames(), QStringList({"Oil 1", "Gas", "Oil"}));
        QVERIFY(table.removedItems.isEmpty());
    }

    // Copies go to the end of the table under unique names, keep the value and lose the
    // manufacturer lock. Both rows together make one undo step.
    void duplicateAppendsUnlockedCopies()
    {
        FakeChannelTable table(false);
        fillLetters(table, 6);
        table.items.at(2)->manufacturerLock = true;
        table.duplicate({2, 5});
        QCOMPARE(table.itemNames().mid(6), QStringList({"C 1", "F 1"}));
        QCOMPARE(table.items.at(6)->value, table.items.at(2)->value);
        QVERIFY(!table.items.at(6)->manufacturerLock);
        QCOMPARE(table.undoStack.count(), 1);
        QCOMPARE(table.undoStack.text(0), QStringLiteral("Add"));
        table.undoStack.undo();
        QCOMPARE(table.rowCount(), 6);
    }

    // An accepted edit changes the existing object, so pointers held elsewhere stay good. The step
    // keeps one copy of the definition from before and one from after, and undo and redo write
    // these back.
    void editReplacesTheDefinitionInPlace()
    {
        FakeChannelTable table(false);
        fillLetters(table, 3);
        FakeTableChannel* b = table.items.at(1);
        const int aliveBefore = fakeChannelLives.alive();
        // Plays the part of the user typing into the dialog.
        fakeEditorScript.edit = [](QObject* edited) {
            auto* channel = static_cast<FakeTableChannel*>(edited);
            channel->value = 42;
            channel->setName(QStringLiteral("Bee"));
        };
        QVERIFY(table.editItem(1, false));
        // The channel's own name is left out of the used names, or keeping "B" would count as a
        // duplicate.
        QCOMPARE(fakeEditorScript.lastUsedNames, QStringList({"A", "C"}));
        QCOMPARE(table.items.at(1), b);
        QCOMPARE(b->value, 42);
        QCOMPARE(b->name(), QStringLiteral("Bee"));
        // One call when the table was filled and one more after the edit.
        QCOMPARE(b->addedCalls, 2);
        QCOMPARE(table.undoStack.text(0), QStringLiteral("Edit"));
        QCOMPARE(fakeChannelLives.alive(), aliveBefore + 2); // the step's two copies
        table.undoStack.undo();
        QCOMPARE(b->value, 2);
        QCOMPARE(b->name(), QStringLiteral("B"));
        table.undoStack.redo();
        QCOMPARE(b->value, 42);
        // Dropping the history also frees the two copies.
        table.undoStack.clear();
        QCOMPARE(fakeChannelLives.alive(), aliveBefore);
    }

    // The last column is the return value: a cancelled edit or a kind without a dialog still
    // returns true, and only a locked channel returns false.
    void editEndsWithoutStep_data()
    {
        QTest::addColumn<bool>("hasDialog");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("expected");
        QTest::newRow("cancelled") << true << int(QDialog::Rejected) << false << true;
        QTest::newRow("kind without dialog") << false << int(QDialog::Accepted) << false << true;
        QTest::newRow("locked") << true << int(QDialog::Accepted) << true << false;
    }

    void editEndsWithoutStep()
    {
        QFETCH(bool, hasDialog);
        QFETCH(int, result);
        QFETCH(bool, locked);
        QFETCH(bool, expected);
        FakeChannelTable table(false);
        fillLetters(table, 2);
        table.items.at(0)->manufacturerLock = locked;
        // The global lock is on in every row, which shows that it does not block a channel without
        // a lock of its own.
        accessControlManager.locked = true;
        fakeEditorScript.hasDialog = hasDialog;
        fakeEditorScript.result = result;
        fakeEditorScript.edit = [](QObject* edited) { static_cast<FakeTableChannel*>(edited)->value = 99; };
        const int aliveBefore = fakeChannelLives.alive();
        MessageCapture messages;
        QCOMPARE(table.editItem(0, false), expected);
        QCOMPARE(messages.count(), locked ? 1 : 0);
        QCOMPARE(table.undoStack.count(), 0);
        // The script writes 99 to the object it is given, so a value still at 2 shows that the
        // table's channel was not touched.
        QCOMPARE(table.items.at(0)->value, 2);
        QCOMPARE(fakeChannelLives.alive(), aliveBefore);
        // Row 2 lies just past the end of a table with two channels.
        QVERIFY(!table.editItem(2, true));
        QVERIFY(table.editItem(1, true));
    }

    void newChannel_data()
    {
        QTest::addColumn<bool>("hasDialog");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rows");
        QTest::newRow("accepted") << true << int(QDialog::Accepted) << 3;
        QTest::newRow("cancelled") << true << int(QDialog::Rejected) << 2;
        QTest::newRow("kind without dialog") << false << int(QDialog::Accepted) << 2;
    }

    // The channel joins the table only when the dialog is accepted. In the other cases null is
    // returned, no step is made and the object is freed, so the row, step and live counts all
    // follow from the expected rows.
    void newChannel()
    {
        QFETCH(bool, hasDialog);
        QFETCH(int, result);
        QFETCH(int, rows);
        FakeChannelTable table(false);
        fillLetters(table, 2);
        fakeEditorScript.hasDialog = hasDialog;
        fakeEditorScript.result = result;
        fakeEditorScript.edit = [](QObject* edited) { static_cast<FakeTableChannel*>(edited)->setName("New"); };
        const int aliveBefore = fakeChannelLives.alive();
        FakeTableChannel* channel = table.newChannel(QuantityUnitless);
        QCOMPARE(table.rowCount(), rows);
        QCOMPARE(table.undoStack.count(), rows - 2);
        QCOMPARE(fakeChannelLives.alive(), aliveBefore + rows - 2);
        QCOMPARE(channel != nullptr, rows == 3);
        // A new channel has no name of its own to leave out, so both existing names are passed.
        // Without a dialog the script is never handed any.
        if (hasDialog)
            QCOMPARE(fakeEditorScript.lastUsedNames, QStringList({"A", "B"}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("undoIndex");

        // The history before the key: Duplicate of B (ABCB 1), undone.
        const int ctrl = int(Qt::ControlModifier);
        // A new step discards the undone Duplicate, so the index is 1 with the new channel at the
        // end.
        QTest::newRow("N") << int(Qt::Key_N) << 0 << true << "ABCNew" << 1;
        QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << true << "ABCNew"
                                    << 1;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << true << "ABCB 1" << 1;
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier) << true
                                      << "ABCB 1" << 1;
        // Nothing is left to undo, but the key still counts as handled.
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << true << "ABC" << 0;
        // Without Ctrl this key is not a shortcut, so it is left to the view.
        QTest::newRow("Y") << int(Qt::Key_Y) << 0 << false << "ABC" << 0;
        QTest::newRow("D") << int(Qt::Key_D) << int(Qt::ShiftModifier) << true << "ABCB 1" << 1;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << true << "AC" << 1;
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << true << "BAC" << 1;
        QTest::newRow("Alt+Shift+Down") << int(Qt::Key_Down) << int(Qt::AltModifier | Qt::ShiftModifier) << true
                                        << "ACB" << 1;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << false << "ABC" << 0;
        QTest::newRow("X") << int(Qt::Key_X) << 0 << false << "ABC" << 0;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, order);
        QFETCH(int, undoIndex);

        FakeChannelTable table(false);
        fillLetters(table, 3);
        // Duplicating and undoing leaves a step that can be redone, which the redo keys need.
        table.duplicate({1});
        table.undoStack.undo();
        fakeEditorScript.edit = [](QObject* edited) { static_cast<FakeTableChannel*>(edited)->setName("New"); };
        QTableView view;
        view.setModel(&table);
        view.installEventFilter(&table);
        // B is both selected and current, so the keys act on row 1.
        view.selectionModel()->setCurrentIndex(table.index(1, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // The filter is called directly, so its return value can be read: true means the view will
        // not receive the key.
        QCOMPARE(table.eventFilter(&view, &event), handled);
        QCOMPARE(channelOrder(table), order);
        QCOMPARE(table.undoStack.index(), undoIndex);
    }

    void withoutCurrentListNothingIsHandled()
    {
        FakeChannelTable table(false);
        fillLetters(table, 2);
        // Without a current list the table must report no rows, ignore its keys and offer only a
        // hint in the menu.
        table.currentItems = nullptr;
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(!table.keyEvent(Qt::Key_N, Qt::NoModifier, 0, {0}, nullptr));
        QVERIFY(!table.keyEvent(Qt::Key_Z, Qt::ControlModifier, 0, {0}, nullptr));
        QVERIFY(!table.channelByName(QStringLiteral("F_A")));
        QMenu menu;
        table.fillContextMenu(&menu, {0}, 0, nullptr);
        QCOMPARE(menuTexts(menu), QStringList({"INFO: Parent not selected"}));
        // Points back to the table's own list before the table is destroyed.
        table.currentItems = &table.items;
    }

    // Entries appear only when they can be used: the ones acting on channels need rows, the server
    // import needs its addresses, and undo and redo need a history. Separators are listed as "|".
    void contextMenu_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QStringList>("texts");

        const QStringList full{"Edit       -  Enter",
                               "Delete     -  Del",
                               "Duplicate  -  D",
                               "New        -  N",
                               "|",
                               "Move up    -  Alt+Up",
                               "Move down  -  Alt+Down",
                               "|",
                               "Export to file",
                               "Import from file",
                               "Import from server",
                               "|",
                               "Undo Add",
                               "Redo Move"};
        QTest::newRow("rows, server, history") << QList<int>{0} << 0 << true << true << full;
        QTest::newRow("nothing") << QList<int>{} << -1 << false << false
                                 << QStringList{"New        -  N", "|", "Import from file"};
    }

    void contextMenu()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, row);
        QFETCH(bool, server);
        QFETCH(bool, history);
        QFETCH(QStringList, texts);

        // Declared before the menu, so the icon files still exist while the menu uses them.
        QTemporaryDir icons;
        installMenuIconTheme(icons.path());
        FakeChannelTable table(false);
        fillLetters(table, 2);
        if (server)
            table.setServerUrls(QStringLiteral("https://example.invalid/list"),
                                QStringLiteral("https://example.invalid/files/"));
        if (history) {
            // The Add step stays done and the Move step is undone, which gives the menu both "Undo
            // Add" and "Redo Move".
            table.duplicate({0});
            table.moveChannel({0}, 1, nullptr);
            table.undoStack.undo();
        }
        QMenu menu;
        table.fillContextMenu(&menu, rows, row, nullptr);
        QCOMPARE(menuTexts(menu), texts);
        const QList<QAction*> actions = menu.actions();
        if (server) {
            // The export and the two imports have no icon, hence the three empty names.
            QCOMPARE(menuIcons(menu),
                     QStringList({"accessories-text-editor", "edit-delete", "edit-copy", "list-add", "go-up", "go-down",
                                  "", "", "", "edit-undo", "edit-redo"}));
            // Export asks for a file; cancelled, it changes nothing.
            int asked = 0;
            // Replaces the real file dialog with one that counts its calls and cancels; the
            // earlier runner is put back right after the trigger.
            const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&asked](QFileDialog&) {
                ++asked;
                return int(QDialog::Rejected);
            });
            const int rowsBefore = table.rowCount();
            // The index counts separators too: four entries, a separator, two moves and another
            // separator come before the export.
            actions.at(8)->trigger();
            PathSaver::setFileDialogRunner(previous);
            QCOMPARE(asked, 1);
            QCOMPARE(table.rowCount(), rowsBefore);
            // Duplicate through the menu is a step like the key.
            actions.at(2)->trigger();
            // Two channels at the start, one from the history and one from the menu.
            QCOMPARE(table.rowCount(), 4);
        }
    }

    // Channels are found by the key of their setup, such as "F_A", and not by their name, and
    // upper and lower case matter.
    void lookups()
    {
        FakeChannelTable table(false);
        fillLetters(table, 3);
        table.items.at(1)->setup->unitType = QuantityBitfield;
        table.items.at(2)->setup->hide = true;
        QVERIFY(!table.channelByName(QStringLiteral("A")));
        QCOMPARE(table.channelByName(QStringLiteral("F_A")), table.items.at(0));
        QVERIFY(!table.channelByName(QStringLiteral("f_a")));
        QCOMPARE(table.channelsOfQuantity(QuantityBitfield), QList<FakeTableChannel*>{table.items.at(1)});
        // A quantity of -1 means any quantity, so hidden channels are counted as well.
        QCOMPARE(table.channelsOfQuantity(-1).size(), 3);
        QCOMPARE(table.visibleChannels().size(), 2);
        fakeEditorScript.edit = [](QObject* edited) { static_cast<FakeTableChannel*>(edited)->value = 5; };
        table.editChannelByName(QStringLiteral("F_C"));
        QCOMPARE(table.items.at(2)->value, 5);
        table.editChannelByName(QStringLiteral("C"));
        // The second call used a name that is not a key, so no further editor was opened.
        QCOMPARE(fakeEditorScript.shown, 1);
    }

    void saveAndLoadRoundTrip()
    {
        FakeChannelTable table(false);
        fillLetters(table, 2);
        const QString text = table.saveToXml();
        QVERIFY(text.startsWith(QStringLiteral("<fakeChannels>\n <fakeChannel")));
        FakeChannelTable copy(false);
        copy.loadFromXml(text, false);
        QCOMPARE(copy.itemNames(), table.itemNames());
        // B is the second of two letters, so its value is 1.
        QCOMPARE(copy.items.at(1)->value, 1);
        // Broken text or another root adds nothing.
        copy.loadFromXml(QStringLiteral("<fakeChannels><fakeChannel"), true);
        copy.loadFromXml(QStringLiteral("<other><fakeChannel name=\"X\"/></other>"), true);
        QCOMPARE(copy.rowCount(), 2);
        QCOMPARE(copy.undoStack.count(), 0);
    }

    // Mixes the operations so that, when the table is destroyed, channels are held in different
    // places: in the table, among the removed ones and in the undo history.
    void everyChannelIsFreedOnce()
    {
        const int createdBefore = fakeChannelLives.created;
        {
            FakeChannelTable table(false);
            fillLetters(table, 5);
            table.deleteChannels({1, 2}, nullptr);
            table.duplicate({0});
            table.undoStack.undo();
            table.editItem(0, false);
            // Making a new step after an undo discards the undone Duplicate, whose copy must still
            // be freed.
            table.moveChannel({0}, 1, nullptr);
            table.loadFromXml(channelTableText({"X"}), true);
            table.undoStack.undo();
            table.undoStack.undo();
            // Shows that the counters really saw these channels, so the zero below means
            // something.
            QVERIFY(fakeChannelLives.created > createdBefore);
        }
        // A leak would leave this above zero and a double delete would push it below.
        QCOMPARE(fakeChannelLives.alive(), 0);
    }
};

VARNIX_TEST_MAIN(TestChannelTableTemplate)
#include "tst_channeltabletemplate.moc"
