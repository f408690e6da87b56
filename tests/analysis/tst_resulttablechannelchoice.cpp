/*
 * Drives the "Add channel" entry of the result table's context menu and checks how the dialog's
 * outcome changes the table's channel list. Each data row loads one generated run into an
 * AnalyzeWidget, attaches a result table to that run list and its selection, and queues an answer
 * before triggering the entry. The answer runs while the modal dialog is open; the comparisons
 * follow once the trigger has returned.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiResultTableController.h"
#include "analysis/AMdiResultTableModel.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "runs/OpenedRunsManager.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/MyMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// "Add channel" of the result table picks from the selection dialog.
class TestResultTableChannelChoice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void addChannel_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void addChannel()
    {
        QFETCH(bool, accept);
        // Declared before the tab, so it is destroyed after the widget that was given its address.
        QComboBox master;
        master.addItems({"Engine speed", "Road speed", "Time"});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        // The data tag names the file, chosen.h5 or cancelled.h5, so the two rows do not write to
        // the same run file.
        const QString path = runDir.filePath(QStringLiteral("%1.h5").arg(QTest::currentDataTag()));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(4.0)));
        QVERIFY(tab.loadedRuns()->loadRun(path, true));
        AMdiResultTable table(nullptr);
        table.attachRuns(tab.loadedRuns(), tab.runTable()->selectionModel());
        AMdiResultTableModel* model = table.getModel();
        const QList<ChannelSetup*> offered = tab.loadedRuns()->availableChannelSetups();
        // The test picks index 1, so at least two channels must be on offer.
        QVERIFY(offered.size() > 1);
        ChannelSetup* wanted = offered.at(1);
        const qsizetype before = model->channels.size();

        // No row count can be -1, so a dialog that did not open fails the comparison below.
        int shownRows = -1;
        QString title;
        // Queued before the trigger because the dialog blocks there; the timer fires inside the
        // dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            // Counted before the filter text is typed, while the list is still complete.
            shownRows = dialog->findChild<QTableView*>()->model()->rowCount();
            if (!accept) {
                dialog->reject();
                return;
            }
            // The key as typed words; its row becomes current, OK takes it.
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral("^") + wanted->key + QStringLiteral("$"));
            dialog->slot_acceptDialog();
        });
        // The caller owns the returned menu and must keep it alive until its action has run.
        std::unique_ptr<MyMenu> menu(table.controller()->buildContextMenu(-1, QModelIndex()));
        QAction* add = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Add channel"))
                add = action;
        QVERIFY(add);
        add->trigger();

        QCOMPARE(title, QStringLiteral("Select Item"));
        QCOMPARE(shownRows, int(offered.size()));
        // Accepting adds one channel at the end; cancelling leaves the count as it was.
        QCOMPARE(model->channels.size(), before + (accept ? 1 : 0));
        if (accept)
            QCOMPARE(model->channels.last(), wanted);
    }
};

VARNIX_TEST_MAIN(TestResultTableChannelChoice)
#include "tst_resulttablechannelchoice.moc"
