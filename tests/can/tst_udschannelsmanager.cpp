#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelModel.h"
#include "can/UDSChannelsManager.h"
#include "channels/Channels.h"
#include "lib/Units.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppColors.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// The name is a bare pointer, so rows are built from string literals that outlive them.
struct Row_t
{
    const char* name;
    int priority;
    int status;
};

// Identifiers count from 1 and commands are "01" plus the row number as two hex digits: row 0 gets
// id 1 and command 0100, row 10 gets id 11 and command 010a. Commands therefore differ between
// rows. Names are not escaped, so they must be free of XML markup.
QString tableText(const QList<Row_t>& rows)
{
    QString text = QStringLiteral("<UDSChannels>");
    for (int i = 0; i < rows.size(); ++i)
        text += QStringLiteral("<UDSChannel name=\"%1\" uniqueId=\"%2\" command=\"01%3\" priorityGroup=\"%4\"/>")
                    .arg(QString::fromLatin1(rows.at(i).name))
                    .arg(i + 1)
                    .arg(i, 2, 16, QLatin1Char('0'))
                    .arg(rows.at(i).priority);
    return text + QStringLiteral("</UDSChannels>");
}

// Call it before the table and the list are made, since they read this file. Truncating drops the
// definitions of the case before. A failed QVERIFY marks the test as failed but returns only from
// this helper, not from its caller.
void writeDefinitions(const QString& text)
{
    QFile file(MySettings::instance().settingsDir.filePath(QStringLiteral("UDSChannels.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Reads the proxy and not the table, so the names come filtered and in the order the view shows
// them.
QStringList shownNames(const UDSChannelsManager& list)
{
    QStringList names;
    for (int row = 0; row < list.proxyModel->rowCount(); ++row)
        names << list.proxyModel->index(row, UDSChannelModel::NameColumn).data().toString();
    return names;
}

} // namespace

class TestUdsChannelsManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Each download appends two entries, the list address and then the files address.
    QStringList downloads;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        Units::init();
        AppColors::init(false);
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), QStringLiteral("example.test"));
        channels.initChannels();
        // The function is held outside this object but captures `this`, so cleanupTestCase has to
        // remove it before the object goes away.
        AbstractItemTableCommon::serverDownloader().set(
            [this](const QString& listUrl, const QString& filesUrl, const QString&, QWidget*) {
                downloads << listUrl << filesUrl;
                return tableText({{"Downloaded", 1, 0}});
            });
    }

    void cleanupTestCase() { AbstractItemTableCommon::serverDownloader().reset(); }

    void emptyListButton()
    {
        writeDefinitions(QStringLiteral("<UDSChannels/>"));
        UDSChannelModel table(false);
        UDSChannelsManager list;
        // The button does not exist until init() has run.
        QVERIFY(!list.emptyListButton);
        list.init(&table);
        QPushButton* button = list.emptyListButton;
        QCOMPARE(button->text(), QStringLiteral("OBD channel list is empty. Add channels or import them from server."));
        QCOMPARE(button->font().pointSize(), 16);
        QVERIFY(button->font().bold());
        QCOMPARE(AppColors::redForeground, QColor(172, 21, 31));
        // The red may be set by a style sheet or through the palette; either is accepted.
        const bool styled = button->styleSheet().contains(QLatin1String("color"));
        QVERIFY(styled || button->palette().color(QPalette::ButtonText) == QColor(172, 21, 31));
        // The list is never shown in this case, so isVisible() would be false in any event.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(!button->isHidden());
        QVERIFY(button->isEnabled());

        downloads.clear();
        // click() runs the whole download and import before it returns, so the results can be
        // checked straight away.
        button->click();
        QCOMPARE(downloads,
                 (QStringList{"https://example.test/udsinputs/?list=all", "https://example.test/udsinputs/files/"}));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.undoStack.undoText(), QStringLiteral("Add"));
        QVERIFY(button->isHidden());

        // From here the row count goes 1, 0, 1, 0 by undo, redo and deletion, and the button has
        // to follow each of these ways of changing the table.
        table.undoStack.undo(); // the addition's undo resets the model
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(!button->isHidden());
        table.undoStack.redo();
        QVERIFY(button->isHidden());
        table.deleteChannels({0}, list.tableView->selectionModel());
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(!button->isHidden());
    }

    void buttonWithoutAddressesIsDisabled()
    {
        // The table keeps the addresses from its construction, so the host is emptied only around
        // that line. It is restored before the first check, so a failure cannot leave later cases
        // without a host.
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), QString());
        UDSChannelModel table(false);
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), QStringLiteral("example.test"));
        UDSChannelsManager list;
        list.init(&table);
        QVERIFY(!list.emptyListButton->isEnabled());
    }

    void loadedListHidesButtonAndView()
    {
        writeDefinitions(tableText({{"Engine speed", 1, 0}, {"Coolant", 0, 0}}));
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(list.emptyListButton->isHidden());
        QVERIFY(list.tableView->isColumnHidden(UDSChannelModel::AvailabilityColumn));
        QCOMPARE(list.tableView->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.tableView->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(list.filterLineEdit->placeholderText(), QStringLiteral("Filter"));
        // The filter cases choose by index: 0 shows all, 1 the available and 2 the selected
        // channels.
        QCOMPARE(list.availabilityFilterComboBox->count(), 3);
        QCOMPARE(list.availabilityFilterComboBox->itemText(1), QStringLiteral("Available"));
    }

    // Available means status 0, so -1, 1 and 6 are left out. Selected means a priority other than
    // 0. The text is split into words that must each occur, in any case: "ENG spe" finds "Engine
    // speed" although that name does not contain the text as a whole. Both filters apply together,
    // so "o" with selected drops Coolant and Load, which have priority 0.
    void filters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("availability");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all") << QString() << 0 << QStringList{"Engine speed", "Coolant", "Boost", "Load", "Oil"};
        QTest::newRow("available") << QString() << 1 << QStringList{"Engine speed", "Coolant"};
        QTest::newRow("selected") << QString() << 2 << QStringList{"Engine speed", "Boost", "Oil"};
        QTest::newRow("words any case") << QStringLiteral("ENG spe") << 0 << QStringList{"Engine speed"};
        QTest::newRow("words and selected") << QStringLiteral("o") << 2 << QStringList{"Boost", "Oil"};
    }

    void filters()
    {
        QFETCH(QString, text);
        QFETCH(int, availability);
        QFETCH(QStringList, shown);
        writeDefinitions(
            tableText({{"Engine speed", 1, 0}, {"Coolant", 0, 0}, {"Boost", 5, -1}, {"Load", 0, 1}, {"Oil", 12, 6}}));
        // The choice is saved in the settings, so without this line a data row would start with
        // the filter of the one before.
        MySettings::instance().setValue(QStringLiteral("UserSetting/OBDChannelAvailabilityFilter"), 0);
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        // In row order of the definitions. The file carries no status, so it is put on the loaded
        // items, and before the filters are chosen, since setting it this way announces nothing.
        const QList<int> statuses{0, 0, -1, 1, 6};
        for (int row = 0; row < statuses.size(); ++row)
            table.items.at(row)->status = statuses.at(row);
        // First the other filter, so switching must drop it.
        list.availabilityFilterComboBox->setCurrentIndex(availability == 1 ? 2 : 1);
        // The detour also guarantees a change: index 0 is already selected after init(), and
        // choosing it again would emit nothing.
        list.availabilityFilterComboBox->setCurrentIndex(availability);
        list.filterLineEdit->setText(text);
        // Polls until the names match, which leaves room for a filter that takes effect only from
        // the event loop.
        QTRY_COMPARE(shownNames(list), shown);
    }

    void availabilityChoiceSurvivesRestart()
    {
        writeDefinitions(tableText({{"Engine speed", 1, 0}, {"Coolant", 0, 0}}));
        {
            UDSChannelModel table(false);
            UDSChannelsManager list;
            list.init(&table);
            list.availabilityFilterComboBox->setCurrentIndex(2);
        }
        QCOMPARE(MySettings::instance().value(QStringLiteral("UserSetting/OBDChannelAvailabilityFilter")).toInt(), 2);
        UDSChannelModel table(false);
        UDSChannelsManager list;
        list.init(&table);
        QCOMPARE(list.availabilityFilterComboBox->currentIndex(), 2);
        QTRY_COMPARE(shownNames(list), QStringList{"Engine speed"});
    }

    // One case on the process-wide table, as the application would build the list.
    void processTable()
    {
        // The process-wide table outlives this case and cannot be made afresh, so the file has to
        // be in place before init() asks for it.
        writeDefinitions(tableText({{"Engine speed", 1, 0}}));
        UDSChannelsManager list;
        list.init();
        QCOMPARE(list.proxyModel->sourceModel(), &UDSChannelModel::processTable());
        QCOMPARE(UDSChannelModel::processTable().rowCount(), 1);
        QVERIFY(list.emptyListButton->isHidden());
    }
};

VARNIX_TEST_MAIN(TestUdsChannelsManager)
#include "tst_udschannelsmanager.moc"
