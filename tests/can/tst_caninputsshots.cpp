#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "can/CanInputsModel.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "widgets/tableview/MyTableView.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The entries of a menu as "text" and "text (off)" for a disabled one, "--" a separator.
QStringList menuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator()
                        ? QStringLiteral("--")
                        : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

} // namespace

// Pictures of the CAN input table in a view, with its context menu opened with
// and without a selection. The pictures go to $VARNIX_SCREENSHOT_DIR for a look
// by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_can tst_caninputsshots
class TestCanInputsShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void pictures()
    {
        const QString dbc = dir.filePath(QStringLiteral("car.dbc"));
        {
            QFile file(dbc);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BO_ 2364540158 Engine: 8 ECU\n"
                       " SG_ Speed : 7|16@0+ (0.125,0) [0|8031.875] \"rpm\" X\n"
                       " SG_ Coolant : 16|8@1- (1,-40) [-40|215] \"\xC2\xB0"
                       "C\" X\n"
                       "BO_ 512 Mux: 8 ECU\n"
                       " SG_ Selector M : 7|4@0+ (1,0) [0|15] \"\" X\n"
                       " SG_ Oil m1 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n"
                       " SG_ Fuel m2 : 15|8@0+ (0.5,0) [0|0] \"bar\" X\n");
        }
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&dbc](QFileDialog& dialog) {
            dialog.selectFile(dbc);
            return int(QDialog::Accepted);
        });
        CanInputsModel model(false);
        model.action_importDBC();
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(model.rowCount(), 4);
        model.channelAt(1)->timeoutEnable = true;

        MyTableView view(nullptr, QStringLiteral("tableView_can_inputs"));
        view.setModel(&model);
        model.connectView(&view);
        view.resize(1200, 300);
        view.move(0, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        struct Shot
        {
            QString name;
            QList<int> rows;
            QStringList entries;
        };
        // Without a selection only the list's own entries; the CAN monitor is
        // not in this edition, so it stays disabled.
        const QStringList common = {"--", "Undo Add", "--", "Show CAN monitor (off)", "--"};
        const QStringList imports = {"Import Ecumaster .canx", "Import .DBC file", "Simulate Ecumaster .trace"};
        const QList<Shot> shots = {
            {"can_menu_no_selection", {}, QStringList{"New        -  N", "--", "Import from file"} + common + imports},
            {"can_menu_rows",
             {0, 2},
             QStringList{"Edit       -  Enter", "Delete     -  Del", "Duplicate  -  D", "New        -  N", "--",
                         "Move up    -  Alt+Up", "Move down  -  Alt+Down", "--", "Export to file", "Import from file"}
                 + common + QStringList{"Swap channel", "J1939 change source address", "Change CAN IDs", "--"}
                 + imports}};
        for (const Shot& shot : shots) {
            QString shotError = QStringLiteral("no menu opened");
            QStringList entries;
            TestUtil::whenPopupOpens([&](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                if (menu) {
                    entries = menuEntries(menu);
                    shotError = TestUtil::saveScreenshot(shot.name, {&view, menu});
                }
                popup->close();
            });
            view.tableView->clearSelection();
            for (int row : shot.rows)
                view.selectRow(row);
            emit view.signal_contextMenuEvent(shot.rows, 0, view.mapToGlobal(QPoint(300, 80)));
            QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
            QCOMPARE(entries, shot.entries);
            QList<int> selected;
            for (const QModelIndex& index : view.tableView->selectionModel()->selectedRows())
                selected << index.row();
            std::sort(selected.begin(), selected.end());
            QCOMPARE(selected, shot.rows);
        }
    }
};

VARNIX_TEST_MAIN(TestCanInputsShots)
#include "tst_caninputsshots.moc"
