#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/OBDAnalyzer.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "can/UDSChannelsManager.h"
#include "channels/Channels.h"
#include "lib/Units.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

// Pictures of the UDS channel list, empty and filled with its Priority submenu
// open, for a look by eye under Xvfb. Runs only with VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_can tst_udschannelsshots
class TestUdsChannelsShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    static QString outPath(const QString& name)
    {
        return QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).filePath(name);
    }

    static void screen(const QString& name)
    {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), outPath(name)});
    }

    static void writeDefinitions(const QString& text)
    {
        QFile file(MySettings::instance().settingsDir.filePath(QStringLiteral("UDSChannels.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR"))
            QSKIP("pictures only on request (VARNIX_SCREENSHOT_DIR)");
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        AppColors::init(false);
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), QStringLiteral("example.test"));
        channels.initChannels();
        QVERIFY(QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).mkpath("."));
    }

    void analyzerAfterExchange()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        auto frame = [](quint32 id, quint64 data) { return canFrame_t{data, id, 0}; };
        analyzer.slot_newCanFrameBatch({frame(0x7DF, 0x02010C0000000000ULL), frame(0x7E8, 0x04410C1AF8AAAAAAULL),
                                        frame(0x7E0, 0x0322F19000000000ULL), frame(0x7E8, 0x0762F19001020304ULL),
                                        frame(0x7E8, 0x037F223100000000ULL)});
        analyzer.slot_refreshDisplay();
        analyzer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&analyzer));
        QTest::qWait(300);
        screen(QStringLiteral("obdanalyzer.png"));
    }

    void emptyList()
    {
        writeDefinitions(QStringLiteral("<UDSChannels/>"));
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        list.resize(1000, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::qWait(300);
        screen(QStringLiteral("udslist-empty.png"));
    }

    void filledListWithPriorityMenu()
    {
        writeDefinitions(QStringLiteral(
            "<UDSChannels>"
            "<UDSChannel name=\"Engine speed\" uniqueId=\"1\" command=\"010C\" equation=\"(A*256+B)/4\" "
            "priorityGroup=\"1\"/>"
            "<UDSChannel name=\"Coolant\" uniqueId=\"2\" command=\"0105\" equation=\"A-40\" priorityGroup=\"0\"/>"
            "<UDSChannel name=\"Boost\" uniqueId=\"3\" command=\"220B4F\" equation=\"A\" priorityGroup=\"5\"/>"
            "<UDSChannel name=\"Oil\" uniqueId=\"4\" command=\"015C\" equation=\"A-40\" priorityGroup=\"9\"/>"
            "</UDSChannels>"));
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        const QList<UDSResponse> statuses{UDSResponse(0), UDSResponse(1), UDSResponse(-1), UDSResponse(6)};
        for (int row = 0; row < statuses.size(); ++row)
            table.channelAt(row)->slot_setStatus(statuses.at(row));
        list.resize(1000, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.tableView->selectRow(0);
        QTest::qWait(300);
        screen(QStringLiteral("udslist-filled.png"));

        QTimer::singleShot(300, [&list]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Priority"))
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Right);
            QTimer::singleShot(400, [menu]() {
                screen(QStringLiteral("udslist-menu.png"));
                menu->close();
            });
        });
        const QPoint at = list.tableView->visualRect(list.proxyModel->index(0, UDSChannelModel::NameColumn)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.tableView->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.tableView, &event);
    }
};

VARNIX_TEST_MAIN(TestUdsChannelsShots)
#include "tst_udschannelsshots.moc"
