/*
 * Takes pictures of the OBD analyser and of the UDS channel list, and checks the shown contents
 * beside them, so the cases also fail on wrong texts or colours. The analyser is fed CAN frames
 * directly, while the list reads a definitions file written just before. The widgets are really
 * shown and waited for, because the pictures, visibility checks and popup menu need exposed
 * windows.
 */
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
#include "tables/RatioLabelTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// Pictures of the OBD analyser after an exchange and of the UDS channel list,
// empty and filled with its Priority submenu open. The pictures go to
// $VARNIX_SCREENSHOT_DIR for a look by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_can tst_udschannelsshots
class TestUdsChannelsShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    // Must run before the table and the list are made. The file is closed, and so written out,
    // when `file` goes out of scope at the end.
    static void writeDefinitions(const QString& text)
    {
        QFile file(MySettings::instance().settingsDir.filePath(QStringLiteral("UDSChannels.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // The fixed size keeps the pictures alike between runs. A window that is not exposed in time
    // is recorded as a failure here, but the calling case carries on.
    static void showList(UDSChannelsManager& list)
    {
        list.resize(1000, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }

private slots:
    void initTestCase()
    {
        // First, so that the settings used below belong to the temporary home.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        AppColors::init(false);
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), QStringLiteral("example.test"));
        channels.initChannels();
    }

    // The traffic as entries and the identifier the service-0x22 answer gave.
    void analyzerAfterExchange()
    {
        OBDAnalyzer analyzer(nullptr, 0);
        // The frame's first byte is the top byte of `data`: 0x02010C0000000000 is length 2,
        // service 01, parameter 0C, then padding.
        auto frame = [](quint32 id, quint64 data) { return canFrame_t{data, id, 0}; };
        // Two requests with their answers and a refusal. 7DF asks for 01 0C and 7E8 answers 41 0C
        // with the bytes 1A F8; 7E0 asks for 22 F190 and 7E8 answers 62 F190 with 01 02 03 04. An
        // answer's service byte is the request's plus 0x40. The last frame, 7F 22 31, is a
        // negative response to service 22.
        analyzer.slot_newCanFrameBatch({frame(0x7DF, 0x02010C0000000000ULL), frame(0x7E8, 0x04410C1AF8AAAAAAULL),
                                        frame(0x7E0, 0x0322F19000000000ULL), frame(0x7E8, 0x0762F19001020304ULL),
                                        frame(0x7E8, 0x037F223100000000ULL)});
        analyzer.slot_refreshDisplay();
        analyzer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&analyzer));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("obdanalyzer"), &analyzer);
        // findChildren returns the views in child order, the entries first and the identifiers
        // second.
        const QList<QPlainTextEdit*> views = analyzer.findChildren<QPlainTextEdit*>();
        QCOMPARE(views.size(), 2);
        QVERIFY(analyzer.entries().size() >= 5);
        QCOMPARE(views.at(0)->toPlainText(), analyzer.entries().join(QLatin1Char('\n')));
        // The line names the request's address 7E0, not the 7E8 that answered. Neither the service
        // 01 answer nor the refusal adds a line of its own. The space before the line break
        // belongs to the expected text.
        QCOMPARE(views.at(1)->toPlainText(), QStringLiteral("7E0 22F190 : 01 02 03 04 \n"));
    }

    void emptyList()
    {
        writeDefinitions(QStringLiteral("<UDSChannels/>"));
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        showList(list);
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("udslist-empty"), &list);
        QCOMPARE(list.proxyModel->rowCount(), 0);
        // isVisible() is meaningful here because the list has been shown; it needs the parents to
        // be visible too.
        QVERIFY(list.emptyListButton->isVisible());
    }

    // Rows coloured by their answer and bold with a priority; the menu of a
    // selection opens the priority groups.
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
        // One status per row in file order, covering each kind of background: 0 green, 1 yellow,
        // -1 none and 6 red. They are set before the window is shown, so the first picture has
        // them.
        const QList<UDSResponse> statuses{UDSResponse(0), UDSResponse(1), UDSResponse(-1), UDSResponse(6)};
        for (int row = 0; row < statuses.size(); ++row)
            table.channelAt(row)->slot_setStatus(statuses.at(row));
        showList(list);
        // The context menu further down works on the selection, so a row has to be selected before
        // it is asked for.
        list.tableView->selectRow(0);
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("udslist-filled"), &list);

        const QStringList& labels = RatioLabelTable::instance().labels;
        // name -> priority shown, background (none, green, yellow, red)
        const QHash<QString, QPair<QString, QColor>> shown{{"Engine speed", {labels.at(1), QColor(175, 255, 175)}},
                                                           {"Coolant", {labels.at(0), QColor(255, 255, 175)}},
                                                           {"Boost", {labels.at(5), QColor()}},
                                                           {"Oil", {labels.at(9), QColor(255, 175, 175)}}};
        const QAbstractItemModel* rows = list.proxyModel;
        QCOMPARE(rows->rowCount(), 4);
        QVERIFY(!list.emptyListButton->isVisible());
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QString name = rows->index(row, UDSChannelModel::NameColumn).data().toString();
            QVERIFY2(shown.contains(name), qPrintable(name));
            QCOMPARE(rows->index(row, UDSChannelModel::PriorityColumn).data().toString(), shown.value(name).first);
            const QVariant background = rows->index(row, 0).data(Qt::BackgroundRole);
            // A missing background becomes an invalid QColor, which equals the QColor() expected
            // for Boost.
            QCOMPARE(background.isValid() ? background.value<QBrush>().color() : QColor(), shown.value(name).second);
        }

        // Starts as an error text, so the case fails if the callback never runs. Only a saved
        // picture, for which an empty text comes back, clears it.
        QString shotError = QStringLiteral("no menu opened");
        QStringList entries, priorities;
        // Set up before the event is sent, because the menu opens and has to be closed again while
        // sendEvent is still running. The callback reads the menu in that time and stores what it
        // finds in the locals captured by reference.
        TestUtil::whenPopupOpens([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            QAction* priority = nullptr;
            // A popup that is not a QMenu gives a null pointer and an empty action list, and falls
            // through to close().
            for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                if (!action->isSeparator())
                    entries << action->text();
                if (action->text() == QStringLiteral("Priority"))
                    priority = action;
            }
            if (priority && priority->menu()) {
                // The Right key opens the submenu of the active action, so Priority must be made
                // active first. The wait keeps events running until the submenu is really visible.
                menu->setActiveAction(priority);
                QTest::keyClick(menu, Qt::Key_Right);
                QMenu* submenu = priority->menu();
                if (QTest::qWaitFor([submenu] { return submenu->isVisible(); })) {
                    for (QAction* action : submenu->actions())
                        priorities << action->text();
                    shotError = TestUtil::saveScreenshot(QStringLiteral("udslist-menu"), {&list, menu, submenu});
                } else {
                    shotError = QStringLiteral("the Priority submenu did not open");
                }
            }
            // Reached on every path, also when the submenu failed to open; an open popup would
            // keep the case waiting.
            popup->close();
        });
        // visualRect gives viewport coordinates, so the global position is mapped from the
        // viewport and not from the table view.
        const QPoint at = list.tableView->visualRect(list.proxyModel->index(0, UDSChannelModel::NameColumn)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.tableView->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.tableView, &event);
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QCOMPARE(entries.value(0), QStringLiteral("Priority"));
        QVERIFY(entries.contains(QStringLiteral("Disable all")));
        // Compares the order as well: the submenu offers one entry per label, exactly as the table
        // of labels lists them.
        QCOMPARE(priorities, labels);
        // Closing the menu without a choice must leave the table unchanged, with nothing to undo.
        QCOMPARE(table.undoStack.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestUdsChannelsShots)
#include "tst_udschannelsshots.moc"
