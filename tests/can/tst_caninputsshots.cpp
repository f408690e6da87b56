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
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Pictures of the CAN input table in a view, with its context menu opened with
// and without a selection, for a look by eye under Xvfb. Runs only with
// VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_can tst_caninputsshots
class TestCanInputsShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR"))
            QSKIP("pictures only on request (VARNIX_SCREENSHOT_DIR)");
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void pictures()
    {
        const QDir out(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR"));
        QVERIFY(out.mkpath("."));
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

        const QList<QPair<QString, QList<int>>> shots = {{"can_menu_no_selection", {}}, {"can_menu_rows", {0, 2}}};
        for (const auto& shot : shots) {
            const QString path = out.filePath(shot.first + QStringLiteral(".png"));
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [poll, path] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                poll->stop();
                QTest::qWait(300);
                QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
                menu->close();
            });
            poll->start(20);
            view.tableView->clearSelection();
            for (int row : shot.second)
                view.selectRow(row);
            emit view.signal_contextMenuEvent(shot.second, 0, view.mapToGlobal(QPoint(300, 80)));
            delete poll;
            QVERIFY(QFile::exists(path));
        }
    }
};

VARNIX_TEST_MAIN(TestCanInputsShots)
#include "tst_caninputsshots.moc"
