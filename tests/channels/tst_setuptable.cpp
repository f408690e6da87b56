/*
 * Checks the channel setup table, ChannelSetupModel, from single rows up to its files on disk. The
 * first tests work on rows in memory: creating setups by key, spreading edits through a group,
 * cell values and colours, the context menu and the editor hook. The rest write a user file and a
 * default file into a temporary folder, load them, and then look at four things: which of the two
 * filled the table, which messages were captured, whether a backup appeared, and what a later save
 * does. The order matters there, because a load can leave a delayed save behind it, and because an
 * expected log message has to be announced before the call that logs it.
 */
#include "TestMain.h"
#include "FileSizeLimit.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/ChannelsModule.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlInput.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/tableview/MyTableView.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include "TestUtil.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <limits>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives a null string, which compares equal to an empty one. Decoding
// as UTF-8 replaces invalid bytes, so content that may not be valid UTF-8 has to be compared
// through a QFile instead, as invalidBytesAreKeptAside does.
QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Comparing the count with the size turns a short write into false. Empty content still succeeds,
// since 0 bytes written equals size 0, and it leaves an existing empty file. The data is flushed
// when f is destroyed on return, so callers can load the path right away.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The keys stand in reverse alphabetical order, so a test can tell document order from key order.
// The two decimals of a_power are what loadDefaultChecksKeyAndMerges expects to get back.
const QByteArray twoSetups = R"(<variables key="run">
 <variable key="b_speed" unitType="2" unit="km/h" displayName="B" autorangeMin="1" autorangeMax="1"/>
 <variable key="a_power" unitType="3" unit="kW" displayName="A" decimals="2" autorangeMin="1" autorangeMax="0"/>
</variables>
)";

// Two setups with characters beyond ASCII, in a name and a label.
const QByteArray encodedSetups = R"(<variables key="run">
 <variable key="b_speed" unitType="2" unit="km/h" displayName="Geschwindigkeit )"
                                 "\xc3\xa9"
                                 R"(" autorangeMin="1"/>
 <variable key="a_power" unitType="3" unit="kW" displayName="A" decimals="2">
  <label value="1" text=")"
                                 "\xc3\xbc"
                                 R"(ber )"
                                 "\xc2\xb0"
                                 R"("/>
 </variable>
</variables>
)";

// Setup elements with children, markup around and between them, and elements
// that are not setups of the table.
const QByteArray craftedSetups = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<variables key="run" extra="1">
 <variable key="z_gear" unitType="0" displayName="Gear &amp; &#x2460;" decimals="0">
  <label value="1" text="first"/><!-- between -->
  <label value="2" text="second"/>
  <colorStep value="10" color="#ff0000"/>
  <colorStep value="20" color="#00ff00"/>
  <alarmGate type="1" value="rpm" unitType="2" unit="km/h"/>
  some text<![CDATA[<not an element>]]>
 </variable>
 <group><variable key="nested_not_a_setup"/></group>
 <variable displayName="no key"/>
 <variable key=""/>
 <variable key="a_speed" unitType="2" unit="km/h" displayName="A" hide="1"/>
 <variable key="z_gear" displayName="again">
  <label value="3" text="third"/>
 </variable>
 <other key="b_other"/>
</variables>
)";

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a twin ending in
// _data runs once per row that the twin adds, with init and cleanup around each row.
class TstSetupTable : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    // Runs once, before the first test. The tests look up units by quantity and columns by number,
    // so both tables must be filled before a model is used.
    void initTestCase()
    {
        Units::init();
        ChannelSetupDescriptor::init();
    }
    void init() { home = std::make_unique<TestUtil::TemporaryHome>(); }
    // Runs after a failed test too. Dropping the home here, and not by assigning the next one in
    // init, means the old home is gone before a new one is built.
    void cleanup() { home.reset(); }

    // Pins the column layout. Other tests address columns by bare number, such as 11 for the
    // minimum autorange span, so an inserted or moved column shows up here first.
    void descriptorTable()
    {
        QCOMPARE(ChannelSetupDescriptor::keys().size(), 24);
        QCOMPARE(ChannelSetupDescriptor::keys().at(11), QString("minAutorangeSpan"));
        QCOMPARE(ChannelSetupDescriptor::titles().at(19), QString("Alarm/war. gate"));
        // Gathers the indexes of the hidden columns in ascending order, so that one comparison
        // catches both a column too many and one too few.
        QList<int> hidden;
        for (int i = 0; i < 24; ++i)
            if (ChannelSetupDescriptor::analysisHidden().at(i))
                hidden << i;
        QCOMPARE(hidden, (QList<int>{8, 18, 19, 21}));
    }

    void getSetupCreatesOnce()
    {
        ChannelSetupModel model(ChannelSetupModel::Live);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // An empty key names no setup: the call returns null and must not leave a row behind.
        QCOMPARE(model.getSetup(QString()), nullptr);
        QCOMPARE(model.rowCount(), 0);

        ChannelSetup* a = model.getSetup("zeta", "Zeta", 11);
        QVERIFY(a);
        QCOMPARE(a->key, QString("zeta"));
        QCOMPARE(a->parent(), &model);
        QCOMPARE(a->unit, Units::defaultUnit(11));
        // A known key returns the same object. The name passed now is not applied, and quantity -1
        // leaves the quantity as it is.
        QCOMPARE(model.getSetup("zeta", "Other", -1), a);
        QCOMPARE(a->displayName, QString("Zeta"));
        QCOMPARE(model.rowCount(), 1);

        // Another quantity switches the existing setup, silently.
        QSignalSpy changed(a, &ChannelSetup::signal_setupChanged);
        // A quantity other than -1 does act on an existing setup: going from 11 to 2 also moves
        // the unit to the default of quantity 2. The null name changes nothing, and the setup's
        // own change signal stays quiet.
        model.getSetup("zeta", QString(), 2);
        QCOMPARE(a->unitType, QuantitySpeed);
        QCOMPARE(a->unit, Units::defaultUnit(2));
        QCOMPARE(changed.count(), 0);

        ChannelSetup* b = model.getSetup("alpha");
        QCOMPARE(b->unitType, QuantityUnitless);
        QCOMPARE(b->unit, Units::unitlessUnit());
        // Four successful getSetup calls, but three were for "zeta", so just two rows were
        // announced to views.
        QCOMPARE(inserted.count(), 2);
        // Two orders live side by side: rows keep the order of creation (zeta, alpha), while
        // getAllSetups sorts by key (alpha, zeta). Code that pairs a row number with an entry of
        // getAllSetups would hit the wrong setup.
        QCOMPARE(model.rowKeys(), (QStringList{"zeta", "alpha"}));
        QCOMPARE(model.getAllSetups(), (QList<ChannelSetup*>{b, a}));
        QCOMPARE(model.index(1, 0).data().toString(), QString("alpha"));
        // Creating setups is enough to schedule a save, even though this model was never given a
        // file.
        QVERIFY(model.isSavePending());
    }

    void getSetupFromTemplate()
    {
        ChannelSetupModel model(ChannelSetupModel::Analyze);
        ChannelSetup templ;
        templ.key = "t";
        templ.displayName = "Template";
        templ.flags = 0x4;
        templ.unitType = QuantityPower;
        templ.unit = Units::getUnit(3, "kW");
        templ.groupId = 7;
        // The key comes from the argument, not from the template's "t". The null name lets the
        // template's name through, while "Named" further down takes precedence over it. With
        // quantity -1, the unit is taken from the template.
        ChannelSetup* s = model.getSetup("x_P", QString(), -1, &templ);
        QCOMPARE(s->key, QString("x_P"));
        QCOMPARE(s->displayName, QString("Template"));
        QCOMPARE(s->unit, templ.unit);
        QCOMPARE(s->flags, 0x4u);
        QCOMPARE(s->groupId, 0); // normalised
        ChannelSetup* n = model.getSetup("y_P", "Named", -1, &templ);
        QCOMPARE(n->displayName, QString("Named"));
    }

    // Members of a group share their settings: a change signalled by one is copied to the others.
    // Group 0 means no group, so its setups stay independent.
    void groups()
    {
        ChannelSetupModel model(ChannelSetupModel::Analyze);
        MessageCapture capture;
        // Adding to a group creates the setup if the key is new, so the getSetup calls below find
        // existing rows.
        model.addSetupToGroup(2, "g1", 4);
        model.addSetupToGroup(2, "g2", 4);
        model.addSetupToGroup(2, "g3", 4);
        ChannelSetup* loner = model.getSetup("loner", QString(), 4);
        ChannelSetup* g1 = model.getSetup("g1");
        ChannelSetup* g2 = model.getSetup("g2");
        ChannelSetup* g3 = model.getSetup("g3");
        QCOMPARE(g2->groupId, 2);
        QCOMPARE(model.groupMembers(2).size(), 3);

        g2->comment = "mine";
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        const Unit* other = nullptr;
        // No break, so the last unit of quantity 4 that is not the default wins. The check after
        // the loop stops the test if the quantity has a single unit, because then copying a unit
        // could not be told from doing nothing.
        for (const auto& entry : Units::unitsByQuantity().at(4))
            if (entry.second != Units::defaultUnit(4))
                other = entry.second;
        QVERIFY(other);
        g1->unit = other;
        g1->decimals = 3;
        g1->filter = 0.5;
        g1->comment = "changed";
        // The fields are plain members, so the model learns of the edits above through this signal
        // alone. It then copies unit, decimals and filter to g2 and g3 and reports one change per
        // member, which makes 3. The comment is personal to a setup and is not copied, so g2 keeps
        // "mine".
        emit g1->signal_setupChanged();
        QCOMPARE(dataChanged.count(), 3);
        for (ChannelSetup* member : {g2, g3}) {
            QCOMPARE(member->unit, g1->unit);
            QCOMPARE(member->decimals, 3);
            QCOMPARE(member->filter, 0.5);
        }
        QCOMPARE(g2->comment, QString("mine"));
        // The loner has the same quantity 4 as the group, which shows that membership, not
        // quantity, decides who receives the values.
        QCOMPARE(loner->decimals, 0);

        // Group 0 touches nobody else.
        dataChanged.clear();
        loner->decimals = 5;
        emit loner->signal_setupChanged();
        // One change, for the loner's own row. If group 0 were treated as a real group, this would
        // have overwritten the setups that belong to none.
        QCOMPARE(dataChanged.count(), 1);
        QCOMPARE(g1->decimals, 3);

        // Joining a group pushes the newcomer's values to the members.
        loner->decimals = 1;
        // The direction is from newcomer to group: the members' 3 decimals become the loner's 1,
        // not the other way round.
        model.addSetupToGroup(2, "loner", -1);
        QCOMPARE(g1->decimals, 1);

        // An invalid id: logged, the setup exists with its old group.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("addSetupToGroup invalid group ID.*6.*fresh"));
        model.addSetupToGroup(6, "fresh", 3);
        QVERIFY(model.getSetup("fresh"));
        QCOMPARE(model.getSetup("fresh")->groupId, 0);
    }

    // Saves are delayed and merged: each change restarts the wait, so a burst of edits ends in one
    // write after the last of them.
    void oneSaveAfterBurst()
    {
        QTemporaryDir dir;
        ChannelSetupModel model(ChannelSetupModel::Live);
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(def, twoSetups));
        model.loadFromFile(path, def);
        // Loading from the default does not write the file on the spot. It only schedules the
        // save, which needs the event loop that the next line runs.
        QVERIFY(!QFile::exists(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), TestUtil::hangBoundMs(20 * 600));
        // Fixes the outer form of the file: no XML declaration, the root with its key first, and
        // an indent of one space.
        QVERIFY(readFile(path).startsWith("<variables key=\"run\">\n <variable"));

        QFile::remove(path);
        ChannelSetup* s = model.getSetup("a_power");
        // Remembers when changes happened, so that the test can tell a save that came too early
        // from a machine that was too slow.
        TestUtil::BurstClock burst(ChannelSetupModel::SaveDelayMs);
        // Five changes about 100 ms apart. Had the first one alone set the time of the save, a
        // file could appear while later changes were still coming in.
        for (int i = 0; i < 5; ++i) {
            s->decimals = i;
            emit s->signal_setupChanged();
            burst.changed();
            QTest::qWait(100);
        }
        // If the pauses between changes grew too long, a save in the middle would be correct
        // behaviour, so the test gives no verdict. The check below works in whole numbers and
        // means "less than 95 % of the delay": with a delay of 1000 ms it looks for the file only
        // up to 950 ms after the last change.
        VARNIX_SKIP_IF_STALLED(burst);
        // Unless the machine stalled past the delay since the last change.
        if (burst.sinceLastChange() * 20 < ChannelSetupModel::SaveDelayMs * 19)
            QVERIFY(!QFile::exists(path));
        // The pending flag must fall once the write is done, otherwise the model would go on
        // claiming unsaved changes.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), TestUtil::hangBoundMs(20 * 600));
        QVERIFY(!model.isSavePending());
    }

    void columns()
    {
        ChannelSetupModel model(ChannelSetupModel::Live);
        QCOMPARE(model.columnCount(), 24);
        QCOMPARE(model.headerData(11, Qt::Horizontal).toString(), QString("Auto min span"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 0);
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        ChannelSetup* s = model.getSetup("temp", "T", QuantityTemperature);
        // The unit needs an offset, and the check below makes sure it has one. Without it, a span
        // and an absolute temperature would be converted alike and the difference tested here
        // would not show.
        s->unit = Units::getUnit(QuantityTemperature, "°C");
        QVERIFY(s->unit->offset != 0);
        s->decimals = 1;
        s->minAutorangeSpan = 10;
        // Values are stored in the base unit and converted for display: 373.15 less 273.15 shows
        // as 100.0 °C. The span of 10 set above is a difference, so it stays 10.0 °C.
        s->rangeMax = 373.15;
        s->sampling = 0;
        s->labels = {{1, "x"}};
        s->color = QColor("#6a3d9a");
        const auto cell = [&](int c, int role = Qt::DisplayRole) { return model.index(0, c).data(role); };
        QCOMPARE(cell(11).toString(), QString("10.0 °C")); // a span: no offset
        QCOMPARE(cell(13).toString(), QString("100.0 °C"));
        QCOMPARE(cell(13, Qt::UserRole).toString(), QString("100.0 °C"));
        // The edit role hands out the stored number without conversion, so code that reads it must
        // not take it for degrees Celsius.
        QCOMPARE(cell(13, Qt::EditRole).toDouble(), 373.15);
        // This limit was not set in the test; its initial value is infinite, and it is shown as
        // such with the unit still attached.
        QCOMPARE(cell(15).toString(), QString("inf °C"));
        QCOMPARE(cell(21).toString(), QString("SH"));
        QCOMPARE(cell(3, Qt::EditRole).toString(), QString("1=x"));
        QCOMPARE(cell(8).toString(), QString("#6a3d9a"));
        QCOMPARE(cell(6).toString(), QString("°C"));
        QCOMPARE(cell(2).toString(), Units::quantityNames().at(QuantityTemperature));
        // A cell with nothing to show gives an invalid variant, not an empty string.
        QVERIFY(!cell(19).isValid());
        QCOMPARE(cell(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(cell(7, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Column 24 is one past the last, so index() gives an invalid index, and data() has to
        // answer that with nothing.
        QVERIFY(!model.index(0, 24).data().isValid());
        // The editable flag is absent, so views do not open an editor in the cell. Editing goes
        // through editSetup.
        QCOMPARE(model.flags(model.index(0, 5)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        // The model reports success but changes nothing: the name stays "T", and after removeRows
        // the row is still there. Callers cannot take the true as proof of a change.
        QVERIFY(model.setData(model.index(0, 5), "new"));
        QCOMPARE(s->displayName, QString("T"));
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(model.rowCount(), 1);
    }

    // Each row gives the flags of one setup and the background expected in one column. Columns 9
    // and 10 hold the automatic minimum and maximum switches, 12 and 13 the fixed range they
    // replace.
    void backgrounds_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("autoMin");
        QTest::addColumn<bool>("autoMax");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("expected");
        // A default QColor is invalid and stands for "the model sets no background".
        const QColor grey(220, 220, 220), green(178, 223, 138), none;
        // Hiding outranks the autorange colours: both switches are on, yet the cell is grey.
        QTest::newRow("hidden row") << true << true << true << 5 << grey;
        // The colour cell is the exception to the grey of a hidden row, because its background is
        // the very value it shows.
        QTest::newRow("hidden colour cell") << true << true << true << 8 << QColor("#123456");
        QTest::newRow("auto min green") << false << true << false << 9 << green;
        // With an automatic minimum, the fixed minimum in column 12 has no effect and is greyed
        // out. The maximum is judged by its own switch, so column 13 stays plain two rows further
        // down.
        QTest::newRow("auto min range grey") << false << true << false << 12 << grey;
        QTest::newRow("auto max off") << false << true << false << 10 << none;
        QTest::newRow("range max white") << false << true << false << 13 << none;
        // The minimum span matters as soon as one end is automatic, so it is grey only while both
        // switches are off. The next row turns one on and the grey disappears.
        QTest::newRow("no autorange span grey") << false << false << false << 11 << grey;
        QTest::newRow("autorange span plain") << false << true << false << 11 << none;
        QTest::newRow("auto max green") << false << false << true << 10 << green;
        QTest::newRow("auto max range grey") << false << false << true << 13 << grey;
        QTest::newRow("plain cell") << false << true << true << 5 << none;
    }
    void backgrounds()
    {
        QFETCH(bool, hide);
        QFETCH(bool, autoMin);
        QFETCH(bool, autoMax);
        QFETCH(int, column);
        QFETCH(QColor, expected);
        ChannelSetupModel model(ChannelSetupModel::Live);
        ChannelSetup* s = model.getSetup("k");
        s->hide = hide;
        s->autorangeMin = autoMin;
        s->autorangeMax = autoMax;
        s->color = QColor("#123456");
        const QVariant v = model.index(0, column).data(Qt::BackgroundRole);
        // An invalid variant is mapped to an invalid colour, so that "no background" can be
        // compared with the expected value like the other cases.
        QCOMPARE(v.isValid() ? v.value<QColor>() : QColor(), expected);
    }

    void contextMenu()
    {
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.getSetup("a");
        const auto texts = [&](const QList<int>& rows) {
            // The menu is created without a parent, so the caller owns it and the smart pointer
            // deletes it after the texts are read.
            std::unique_ptr<MyMenu> menu(model.createContextMenu(rows, nullptr));
            QStringList t;
            for (QAction* a : menu->actions())
                t << a->text();
            return t;
        };
        const QStringList rest{"Export all", "Import all", "Import from server", "Load default"};
        QCOMPARE(texts({}), rest);
        // Row 5 does not exist in a table of one row. It is treated like an empty selection, so
        // "Edit" is not offered for it.
        QCOMPARE(texts({5}), rest);
        QCOMPARE(texts({0}), QStringList{"Edit"} + rest);
    }

    void editorHookAndView()
    {
        ChannelSetupModel model(ChannelSetupModel::Analyze);
        model.getSetup("a");
        model.getSetup("b");
        QList<QString> edited;
        bool analysisFlag = false;
        // The hook replaces the setup dialog, so editing can be observed without a window. It
        // captures locals of this test by reference, so the previous hook has to be put back
        // before they go out of scope. A failed check inside the lambda leaves the lambda, not the
        // test.
        auto previous = ChannelSetupModel::setupEditor().set([&](ChannelSetup* s, bool hideOption, bool analysis) {
            QVERIFY(hideOption);
            analysisFlag = analysis;
            edited << s->key;
        });
        // With two rows, -1 and 2 lie just outside both ends and must not reach the hook. Row 1 is
        // the one call that gets through.
        model.editSetup(-1);
        model.editSetup(2);
        model.editSetup(1);
        QCOMPARE(edited, QList<QString>{"b"});
        QVERIFY(analysisFlag);

        MyTableView view(nullptr, QStringLiteral("tableView_setupTest"));
        view.setModel(&model);
        model.attachView(&view);
        QCOMPARE(model.attachedView(), &view);
        // Sorted descending by key, view row 0 shows "b": the model row must be edited.
        view.sortByColumn(0, Qt::DescendingOrder);
        // The index belongs to the view's sorted proxy. Row 0 there is row 1 in the model, so
        // passing the view row on without mapping it would edit "a".
        view.tableView->setCurrentIndex(view.proxy()->index(0, 3));
        QTest::keyClick(view.tableView, Qt::Key_Return);
        QCOMPARE(edited.last(), QString("b"));
        // Escape is not an editing key: the count stays at 2, one from editSetup and one from
        // Return.
        QTest::keyClick(view.tableView, Qt::Key_Escape);
        QCOMPARE(edited.size(), 2);
        // The number in this signal is a model row already. The view still shows "b" at the top,
        // yet 0 edits "a", so it must not be mapped a second time.
        emit view.signal_doubleClicked(0);
        QCOMPARE(edited.last(), QString("a"));
        emit view.signal_doubleClicked(-1);
        QCOMPARE(edited.size(), 3);
        ChannelSetupModel::setupEditor().set(previous);
        // The view was declared after the model and so is destroyed first. Detaching it here means
        // the model holds no pointer to it at that moment.
        model.attachView(nullptr);
        MySettings::destroyInstance(); // the view's header binding opened the store in this test's home
    }

    // ---- files ------------------------------------------------------------------------

    void firstStartUsesDefaultAndWritesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        // The folder is empty, so the rows can come from the built-in default alone, while the
        // file name is already the user's path.
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, QStringLiteral(":/resources/channels/runVariables.xml"));
        QVERIFY(model.rowCount() > 0);
        ChannelSetup* speed = model.getSetup("engine_speed");
        QCOMPARE(speed->displayName, QString("Engine speed"));
        QCOMPARE(speed->unitName(), QString("RPM"));
        QCOMPARE(model.fileName(), path);
        QVERIFY(model.slot_saveToFile());
        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(path)));
        QCOMPARE(doc.documentElement().tagName(), QString("variables"));
        QCOMPARE(doc.documentElement().attribute("key"), QString("run"));
    }

    void builtInAnalysisDefault()
    {
        QTemporaryDir dir;
        ChannelSetupModel model(ChannelSetupModel::Analyze);
        model.loadFromFile(
            dir.filePath("analyzeVariables.xml"),
            ChannelSetupTables::builtInDefault(":/resources/analyzeVariables.xml", "analyzeVariables.xml"));
        // The same number of rows is expected from the global analysis table in
        // globalTablesAndSettingsHook, so a changed default has to be followed up there too.
        QCOMPARE(model.rowCount(), 12);
        ChannelSetup* speed = model.getSetup(QString::fromUtf8("dyno_speed_v"));
        QCOMPARE(speed->groupId, 4);
        QCOMPARE(speed->unitName(), QString("km/h"));
        QVERIFY(!speed->autorangeMin);
        // Limits are kept in the base unit although the channel shows km/h: 250 km/h divided by
        // 3.6 gives 69.444 m/s. The tolerance allows for the rounded constant.
        QVERIFY(qAbs(speed->warningHigh - 69.444) < 1e-3);
        QVERIFY(model.getSetup("mainCompareGraph_power")->hide);
        QCOMPARE(model.getSetup(QString::fromUtf8("engine_correctedTorque_τ"))->color, QColor("#1f78b4"));
    }

    void existingFileWinsAndKeepsRowOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        QVERIFY(writeFile(path, twoSetups));
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, ":/resources/channels/runVariables.xml");
        // The user file replaces the default entirely at the start, with no rows mixed in, and its
        // row order survives both loading and saving.
        QCOMPARE(model.rowKeys(), (QStringList{"b_speed", "a_power"}));
        QVERIFY(model.slot_saveToFile());
        const QString text = readFile(path);
        QVERIFY(text.indexOf("b_speed") < text.indexOf("a_power"));
        QVERIFY(!text.startsWith("<?xml"));
    }

    void wrongRootKeyLoadsAtStartButNotAsPreset()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("analyzeVariables.xml");
        QVERIFY(writeFile(path, twoSetups)); // root key "run"
        ChannelSetupModel model(ChannelSetupModel::Analyze);
        MessageCapture capture;
        model.loadFromFile(path, ":/resources/channels/analyzeVariables.xml");
        // The root key is not checked at the start, so a file keyed "run" fills the analysis table
        // without a message. The preset import below does check it.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(capture.count(), 0);

        // The key is renamed so that a partly applied import would add a third row. The row count
        // shows that the refusal comes before anything is applied.
        QVERIFY(!model.importXml(QString::fromUtf8(twoSetups).replace("b_speed", "other"), true));
        QCOMPARE(capture.lastText(), QString("Invalid channel preset format"));
        QCOMPARE(model.rowCount(), 2);
    }

    void unparsableFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("<variables key=\"run\"><variable key=\"x\"");
        QTest::newRow("other root") << QByteArray("<widgets/>");
        QTest::newRow("empty") << QByteArray("");
    }
    // A user file that cannot be parsed must not be lost: its bytes go to a backup, the default
    // fills the table, and one error tells the user.
    void unparsableFileIsKept()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(path, content));
        QVERIFY(writeFile(def, twoSetups));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        QElapsedTimer clock;
        clock.start();
        model.loadFromFile(path, def);
        // Guards against a load that hangs or waits on unreadable content. The bound is scaled by
        // hangBoundMs, so it does not measure speed.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 40), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().contains("cannot be read"));
        QCOMPARE(model.rowCount(), 2);
        const QStringList backups = QDir(dir.path()).entryList({"runVariables_*_backup.xml"});
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readFile(dir.filePath(backups.first())).toUtf8(), content);
        // With the backup in place, the path may be written again. Compare
        // unknownEncodingIsLeftAlone, where no backup exists and the save is refused.
        QVERIFY(model.slot_saveToFile());
        QVERIFY(readFile(path).contains("a_power"));
    }

    // The table reads one setup element at a time; what it builds must be what the
    // whole document read at once gives: the same setups, fields and row order.
    void streamedLoadEqualsDocumentLoad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("built-in live default")
            << readFile(":/resources/channels/runVariables.xml") << int(ChannelSetupModel::Live);
        QTest::newRow("built-in analysis default")
            << readFile(":/resources/channels/analyzeVariables.xml") << int(ChannelSetupModel::Analyze);
        QTest::newRow("crafted") << QString::fromUtf8(craftedSetups) << int(ChannelSetupModel::Live);
    }
    void streamedLoadEqualsDocumentLoad()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QVERIFY(!text.isEmpty());
        QDomDocument document;
        QVERIFY(document.setContent(text));
        ChannelSetupModel reference(type);
        // Walking just the direct children named "variable" skips the group with its nested
        // element and the element named "other", which the streaming reader has to skip as well.
        const QDomElement root = document.firstChildElement("variables");
        for (QDomElement e = root.firstChildElement("variable"); !e.isNull(); e = e.nextSiblingElement("variable")) {
            const QString key = e.attribute("key");
            if (key.isEmpty())
                continue;
            // Must be asked before getSetup, which would create the row and make each key look as
            // if it had existed.
            const bool existed = reference.rowKeys().contains(key);
            ChannelSetup* setup = reference.getSetup(key, QString(), 0, nullptr);
            // A repeated key replaces the lists of the earlier element. In the crafted text z_gear
            // comes twice, first with labels 1 and 2 and later with label 3, and label 3 is the
            // one that should remain.
            if (existed) {
                setup->labels.clear();
                setup->colorSteps.clear();
            }
            setup->readXml(e);
        }
        ChannelSetupModel model(type);
        MessageCapture capture;
        QVERIFY(model.importXml(text, false));
        QCOMPARE(capture.errorCount(), 0);
        QVERIFY(model.rowCount() > 0);
        QCOMPARE(model.rowKeys(), reference.rowKeys());
        // Comparing the written XML covers the saved fields in one step, including those that no
        // other test names.
        QCOMPARE(model.toXml(), reference.toXml());
    }

    // The start-up load read on another thread gives the table, file and messages
    // a load on the spot gives, once the table is next looked at.
    void backgroundLoadEqualsLoad_data()
    {
        QTest::addColumn<QByteArray>("userFile"); // null: none
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("backups");
        QTest::newRow("default only") << QByteArray() << 0 << 0;
        QTest::newRow("user file") << craftedSetups << 0 << 0;
        QTest::newRow("unparsable") << QByteArray("<variables key=\"run\"><variable key=") << 1 << 1;
        QTest::newRow("no root") << QByteArray("<other/>") << 1 << 1;
        QTest::newRow("entities") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE variables [<!ENTITY a "aaaaaaaaaa">]><variables key="run"><variable key="x" displayName="&a;"/></variables>
)") << 1 << 1;
    }
    void backgroundLoadEqualsLoad()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(int, errors);
        QFETCH(int, backups);
        // Each load needs a folder of its own, as both use the same file names. The model is
        // declared after the folder, so it is destroyed first, while its folder still exists.
        struct Load_t
        {
            QTemporaryDir dir;
            ChannelSetupModel model{ChannelSetupModel::Live};
        };
        Load_t now, later;
        for (Load_t* load : {&now, &later}) {
            QVERIFY(writeFile(load->dir.filePath("default.xml"), twoSetups));
            // Null means that no user file exists, which is a different case from an empty file,
            // so the test is isNull and not isEmpty.
            if (!userFile.isNull())
                QVERIFY(writeFile(load->dir.filePath("runVariables.xml"), userFile));
        }
        MessageCapture capture;
        now.model.loadFromFile(now.dir.filePath("runVariables.xml"), now.dir.filePath("default.xml"));
        QCOMPARE(capture.errorCount(), errors);
        // Returns before the result is in the table. The first call in the loop below that looks
        // at the rows takes the finished load over, and so do users of the model without any
        // explicit wait.
        later.model.startLoadFromFile(later.dir.filePath("runVariables.xml"), later.dir.filePath("default.xml"));
        for (Load_t* load : {&now, &later}) {
            QCOMPARE(load->model.rowKeys(), now.model.rowKeys());
            QCOMPARE(load->model.toXml(), now.model.toXml());
            QCOMPARE(load->model.fileName(), load->dir.filePath("runVariables.xml"));
            QCOMPARE(QDir(load->dir.path()).entryList({"runVariables_*_backup.xml"}).size(), backups);
            QVERIFY(load->model.slot_saveToFile());
        }
        // Counted after the loop, because the messages of the background load are due only once
        // its table has been looked at. Each load must report the same number.
        QCOMPARE(capture.errorCount(), 2 * errors);
        QCOMPARE(readFile(later.dir.filePath("runVariables.xml")), readFile(now.dir.filePath("runVariables.xml")));
    }

    // A view given the table before its load is taken shows every row; a table
    // gone before its load ended wrote nothing.
    void backgroundLoadSeenByViewAndDropped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = ":/resources/channels/runVariables.xml";
        {
            ChannelSetupModel model(ChannelSetupModel::Live);
            model.startLoadFromFile(path, def);
            QTableView view;
            view.setModel(&model);
            view.resize(400, 300);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // The size could only be known by taking the load, and the view's header must agree
            // with it. The count differs if rows are added without the view being told.
            QVERIFY(model.rowCount() > 100);
            QCOMPARE(view.verticalHeader()->count(), model.rowCount());
            QCOMPARE(view.model()->index(0, 0).data().toString(), model.rowKeys().first());
        }
        {
            ChannelSetupModel model(ChannelSetupModel::Live);
            model.startLoadFromFile(path, def);
        }
        // Covers both models above: neither the one that was shown nor the one dropped right after
        // starting its load may leave a file behind.
        QVERIFY(!QFile::exists(path));
        // A view that already showed the empty table hears of every row.
        ChannelSetupModel model(ChannelSetupModel::Live);
        QTableView view;
        view.setModel(&model);
        QCOMPARE(view.verticalHeader()->count(), 0);
        // Here the view has already counted 0 rows, so it depends on the model's signals to learn
        // of the new ones. In the first block the view was attached after the load had started.
        model.startLoadFromFile(path, def);
        QVERIFY(model.rowCount() > 100);
        QCOMPARE(view.verticalHeader()->count(), model.rowCount());
    }

    // A file that breaks after whole setup elements gives none of them.
    void brokenTailAppliesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        // Two complete elements come before the break. A reader that applied elements as it met
        // them would leave x_whole and y_whole in the table next to the defaults.
        const QByteArray content = R"(<variables key="run"><variable key="x_whole" decimals="3"/>
<variable key="y_whole"/><variable key="broken" )";
        QVERIFY(writeFile(path, content));
        QVERIFY(writeFile(def, twoSetups));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 1);
        QCOMPARE(model.rowKeys(), QStringList({"b_speed", "a_power"}));
        QCOMPARE(QDir(dir.path()).entryList({"runVariables_*_backup.xml"}).size(), 1);
        // The import path keeps the same all-or-nothing rule, and the two default rows stay
        // untouched.
        QVERIFY(!model.importXml(QString::fromUtf8(content), true));
        QCOMPARE(model.rowCount(), 2);
    }

    // A start that changes nothing leaves the file as it is: not rewritten, same bytes.
    void unchangedTableIsNotRewritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(def, twoSetups));
        {
            ChannelSetupModel first(ChannelSetupModel::Live);
            first.loadFromFile(path, def);
            QVERIFY(first.slot_saveToFile());
        }
        const QString written = readFile(path);
        // The inode number shows whether the file was replaced. A save that writes a new file and
        // renames it over the old one would change it even if the bytes were identical, which
        // comparing the text could not reveal.
        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        ChannelSetupModel next(ChannelSetupModel::Live);
        next.loadFromFile(path, def);
        next.getSetup("b_speed"); // known keys: no change
        // Having nothing to write counts as success, so false can be read as a real failure or
        // refusal.
        QVERIFY(next.slot_saveToFile());
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(readFile(path), written);

        // A change is written.
        ChannelSetup* speed = next.getSetup("b_speed");
        speed->decimals = 4;
        emit speed->signal_setupChanged();
        QVERIFY(next.slot_saveToFile());
        QVERIFY(readFile(path) != written);
    }

    // Attributes come in one order, "key" first and the others by name, whatever the
    // process's hash order.
    void attributesInFixedOrder()
    {
        QTemporaryDir dir;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(dir.filePath("runVariables.xml"), QStringLiteral(":/resources/channels/runVariables.xml"));
        QVERIFY(model.rowCount() > 0);
        QXmlStreamReader reader(model.toXml());
        int elements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            QStringList names;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                names << attribute.name().toString();
            // Builds the rule from the names found: take out "key", sort the rest, put "key" back
            // in front. Elements without a key, such as labels, are then expected in plain sorted
            // order.
            QStringList expected = names;
            expected.removeAll("key");
            expected.sort();
            if (names.contains("key"))
                expected.prepend("key");
            QCOMPARE(names, expected);
            ++elements;
        }
        // The loop also ends when the reader meets an error, so without this check a broken
        // document would pass on the part read so far.
        QVERIFY(!reader.hasError());
        // One element per row plus the root is the least there can be, so this fails if the loop
        // saw only part of the table.
        QVERIFY(elements > model.rowCount());
    }

    // Files that declare entities or nest far too deep are refused by name; those
    // far above any real size too.
    void refusedFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("hostile");
        QTest::addColumn<QString>("reason");
        // The text would expand to little: b is ten times the ten characters of a, and three of
        // them make 300. So it is the declaration that gets the file refused, not the size of the
        // result.
        QTest::newRow("entities") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE variables [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<variables key="run"><variable key="x_bomb" unitType="3" displayName="&b;&b;&b;"/></variables>
)") << "entities";
        // The limit's number of nested elements sits inside two more, the root and the setup, so
        // the document is two levels too deep while still being well formed.
        QTest::newRow("nested too deep") << QByteArray(R"(<?xml version="1.0"?>
<variables key="run"><variable key="x_bomb" unitType="3">)")
                + QByteArray("<n>").repeated(XmlInput::maxDepth) + QByteArray("</n>").repeated(XmlInput::maxDepth)
                + "</variable></variables>\n"
                                         << "deeper";
        // The reader took minutes over these defaults before it reached the first element.
        QByteArray defaults = "<?xml version=\"1.0\"?>\n<?setups?>\n<!DOCTYPE variables\n[<!ATTLIST variable";
        // Adds the attribute defaults d0 to d99999 to one declaration. The setup after them is
        // ordinary, so the refusal has to come from the part before the root.
        for (int i = 0; i < 100000; ++i)
            defaults += " d" + QByteArray::number(i) + " CDATA \"0\"";
        QTest::newRow("100000 attribute defaults")
            << defaults + ">]>\n<variables key=\"run\"><variable key=\"x_bomb\" unitType=\"3\"/></variables>\n"
            << "internal subset";
    }
    void refusedFileIsKept()
    {
        QFETCH(QByteArray, hostile);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(path, hostile));
        QVERIFY(writeFile(def, twoSetups));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 1);
        // The message shows the path with the platform's separators, so the expected text is
        // converted the same way. It must name both the file and the reason.
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(path)) && capture.lastText().contains(reason),
                 qPrintable(capture.lastText()));
        QCOMPARE(model.rowKeys(), (QStringList{"b_speed", "a_power"}));
        const QStringList backups = QDir(dir.path()).entryList({"runVariables_*_backup.xml"});
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readFile(dir.filePath(backups.first())).toUtf8(), hostile);

        // Through "Import all" as well.
        capture.clear();
        const QString preset = dir.filePath("preset.xml");
        QVERIFY(writeFile(preset, hostile));
        // An import differs from a start: it reports the same reason but loads no defaults, and
        // the table keeps its rows.
        QFile file(preset);
        QVERIFY(!model.importFromDevice(&file, false));
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(preset)) && capture.lastText().contains(reason),
                 qPrintable(capture.lastText()));
        QVERIFY(!model.rowKeys().contains("x_bomb"));
    }

    // A table file or preset in any encoding a reader takes loads as its UTF-8 copy does.
    void everyEncodingLoadsAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto& [name, bytes] : TestUtil::xmlEncodings(QString::fromUtf8(encodedSetups)))
            QTest::newRow(name.constData()) << bytes;
    }
    void everyEncodingLoadsAsUtf8()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(path, bytes));
        QVERIFY(writeFile(def, twoSetups));
        // The reference goes through importXml with text already decoded, so any difference from
        // the loaded table comes from decoding the bytes.
        ChannelSetupModel reference(ChannelSetupModel::Live);
        QVERIFY(reference.importXml(QString::fromUtf8(encodedSetups), false));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 0);
        QCOMPARE(model.rowKeys(), (QStringList{"b_speed", "a_power"}));
        QCOMPARE(model.getSetup("b_speed")->displayName, QString::fromUtf8("Geschwindigkeit \u00e9"));
        QCOMPARE(model.getSetup("a_power")->labels.value(1), QString::fromUtf8("\u00fcber \u00b0"));
        QCOMPARE(model.toXml(), reference.toXml());
        // A file that could be read gets no backup, whatever its encoding.
        QVERIFY(QDir(dir.path()).entryList({"runVariables_*_backup.xml"}).isEmpty());

        ChannelSetupModel preset(ChannelSetupModel::Live);
        QFile file(path);
        QVERIFY(preset.importFromDevice(&file, true));
        QCOMPARE(preset.toXml(), reference.toXml());
    }

    // A declared encoding no decoder knows is named; the file is neither kept
    // as a backup nor saved over, and a preset in it imports nothing.
    void unknownEncodingIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        const QByteArray bytes = TestUtil::xmlInUnknownEncoding(QString::fromUtf8(encodedSetups));
        QVERIFY(writeFile(path, bytes));
        QVERIFY(writeFile(def, twoSetups));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(TestUtil::unknownXmlEncoding));
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(path))
                     && capture.lastText().contains(TestUtil::unknownXmlEncoding),
                 qPrintable(capture.lastText()));
        // The defaults still fill the table so that the program can be used, but they must not
        // reach the user's file.
        QCOMPARE(model.rowKeys(), (QStringList{"b_speed", "a_power"}));
        QCOMPARE(model.getSetup("b_speed")->displayName, QString("B"));
        // The file may be perfectly good in an encoding this system lacks, and there is no copy of
        // it. Saving the defaults over it would destroy the user's setups, so the save is refused.
        QVERIFY(!model.slot_saveToFile());
        QCOMPARE(readFile(path).toUtf8(), bytes);
        // Comparing the complete listing also catches a backup or temporary file under a name the
        // test does not foresee.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"default.xml", "runVariables.xml"}));

        QFile preset(path);
        QVERIFY(!model.importFromDevice(&preset, true));
        // The count is cumulative, 1 from the load and 1 from the import, so the import reported
        // exactly one error of its own.
        QCOMPARE(capture.errorCount(), 2);
        QVERIFY(capture.lastText().contains(TestUtil::unknownXmlEncoding));
        QCOMPARE(model.getSetup("b_speed")->displayName, QString("B"));
    }

    // Bytes not valid in their encoding do not parse: the file is kept as a
    // backup like a broken one, the defaults load, and a preset in it imports nothing.
    void invalidBytesAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto& [name, bytes] : TestUtil::xmlInvalidBytes(
                 QStringLiteral("<variables key=\"run\"><variable key=\"b_speed\" displayName=\""),
                 QStringLiteral("\"/></variables>")))
            QTest::newRow(name.constData()) << bytes;
    }
    void invalidBytesAreKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(path, bytes));
        QVERIFY(writeFile(def, twoSetups));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(path))
                     && capture.lastText().contains("not valid"),
                 qPrintable(capture.lastText()));
        QCOMPARE(model.getSetup("b_speed")->displayName, QString("B"));
        const QStringList backups = QDir(dir.path()).entryList({"runVariables_*_backup.xml"});
        QCOMPARE(backups.size(), 1);
        // Read as raw bytes: readFile would decode them, and invalid sequences would come back as
        // replacement characters and never match.
        QFile backup(dir.filePath(backups.first()));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), bytes);

        QFile preset(backup.fileName());
        QVERIFY(!model.importFromDevice(&preset, true));
        QCOMPARE(capture.errorCount(), 2);
        QVERIFY(capture.lastText().contains("not valid"));
        QCOMPARE(model.getSetup("b_speed")->displayName, QString("B"));
    }

    void oversizedFileIsRefusedAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(def, twoSetups));
        // One byte over the cap, the smallest size that must be refused.
        const qint64 size = XmlInput::defaultSizeCap + 1;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file starts with a complete valid table, so a reader that ignored the size would
            // find setups in it.
            file.write(twoSetups);
            QVERIFY(file.resize(size)); // sparse: never read
        }
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too large"));
        model.loadFromFile(path, def);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(path))
                     && capture.lastText().contains("too large"),
                 qPrintable(capture.lastText()));
        QCOMPARE(model.rowCount(), 2);
        // As with an unknown encoding, the large file stays in place without being loaded, so a
        // save of the default rows would cut it down to a few lines. The size check below confirms
        // that this did not happen.
        QVERIFY(!model.slot_saveToFile());
        QCOMPARE(QFileInfo(path).size(), size);
    }

    void emptyTableNeverOverwritesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        QVERIFY(writeFile(path, "<variables key=\"run\"/>"));
        MessageCapture capture;
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, dir.filePath("missing-default.xml"));
        QCOMPARE(model.rowCount(), 0);
        // Neither the file nor the default gave any rows. An empty table is taken as a sign of a
        // failed load, so it is not written, and the file keeps its exact bytes.
        QVERIFY(!model.slot_saveToFile());
        QCOMPARE(readFile(path), QString("<variables key=\"run\"/>"));
    }

    void failedWriteIsShown()
    {
        QTemporaryDir dir;
        ChannelSetupModel model(ChannelSetupModel::Live);
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(def, twoSetups));
        // The load itself succeeds through the default file; just the target folder does not
        // exist. The message capture starts after it, so the count below belongs to the save.
        model.loadFromFile(dir.filePath("no/such/folder/runVariables.xml"), def);
        MessageCapture capture;
        QSignalSpy failed(&model, &ChannelSetupModel::signal_saveFailed);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Error writing .*runVariables.xml file"));
        QVERIFY(!model.slot_saveToFile());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().contains("Error writing"));
    }

    void fullDiskNamesTheCauseAndKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("runVariables.xml");
        QByteArray many = "<variables key=\"run\">\n";
        // Each line has about 70 bytes, so 400 of them make some 28,000, far above the limit of
        // 1024 set below.
        for (int i = 0; i < 400; ++i)
            many += QByteArray(" <variable key=\"k") + QByteArray::number(i)
                + "_speed\" unitType=\"2\" unit=\"km/h\" displayName=\"K\"/>\n";
        many += "</variables>\n";
        QVERIFY(writeFile(path, many));
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(path, dir.filePath("missing-default.xml"));
        QCOMPARE(model.rowCount(), 400);
        // Makes the table differ from its file. An unchanged table is not rewritten, and then the
        // write error could not occur. No change signal is needed, because the save is called
        // directly.
        model.getSetup("k0_speed")->decimals = 3;
        MessageCapture capture;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Error writing .*runVariables.xml file"));
        {
            // Larger than the write buffer: the write itself fails, not only the commit.
            FileSizeLimit full(1024);
            // Without an active limit the save would succeed and the test would fail for the wrong
            // reason. The block ends right after the save, which lifts the limit before anything
            // else is checked.
            QVERIFY(full.isActive());
            QVERIFY(!model.slot_saveToFile());
        }
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QStringLiteral("File too large")), qPrintable(capture.lastText()));
        // The table file must still hold its full old content: a write that fails halfway may not
        // have truncated it.
        QCOMPARE(readFile(path).toUtf8(), many);
    }

    void missingImportFileIsShown()
    {
        ChannelSetupModel model(ChannelSetupModel::Live);
        MessageCapture capture;
        QFile file("/nonexistent/preset.xml");
        QVERIFY(!model.importFromDevice(&file, true));
        QCOMPARE(capture.lastText(), QString("Can't open file /nonexistent/preset.xml for import."));
    }

    void importMerge()
    {
        ChannelSetupModel model(ChannelSetupModel::Live);
        ChannelSetup* existing = model.getSetup("engine_speed", "Mine", QuantityRotationalSpeed);
        // Gives the setup a label and a colour step that the document does not contain, to show
        // that importing replaces these lists instead of adding to them.
        existing->labels = {{9, "old"}};
        existing->colorSteps = {ColorStep{1, 0.5, QColor("#ff0000")}};
        ChannelSetup* untouched = model.getSetup("untouched", "Keep", QuantityPower);
        untouched->decimals = 4;
        const QString doc = R"(<variables key="run">
 <variable key="engine_speed" unitType="29" displayName="Imported">
  <label value="1" text="one"/>
  <colorStep type="0" value="2" color="#00ff00"/>
 </variable>
 <variable displayName="no key"/>
 <variable key="" displayName="empty key"/>
 <variable key="new_2" unitType="3"/>
 <variable key="new_1"/>
 <variable key="bare"/>
</variables>)";
        QVERIFY(model.importXml(doc, true));
        QCOMPARE(existing->displayName, QString("Imported"));
        QCOMPARE(existing->unitType, QuantityEnumerated);
        QCOMPARE(existing->labels, (QMap<qint32, QString>{{1, "one"}}));
        QCOMPARE(existing->colorSteps.size(), 1);
        QCOMPARE(existing->colorSteps.first().color, QColor("#00ff00"));
        // Setups that the document does not mention are left as they are; an import merges and
        // does not clear the table.
        QCOMPARE(untouched->decimals, 4);
        // Known rows keep their place and new ones follow in document order, new_2 before new_1.
        // The two elements without a usable key add nothing.
        QCOMPARE(model.rowKeys(), (QStringList{"engine_speed", "untouched", "new_2", "new_1", "bare"}));

        // Importing the same again does not pile up labels or steps.
        QVERIFY(model.importXml(doc, true));
        QCOMPARE(existing->colorSteps.size(), 1);

        // No unitType/unit in the element: quantity 0.
        existing->unitType = QuantityRotationalSpeed;
        // An element without a unit does not mean "keep the current one": the quantity falls back
        // to unitless, with its default unit.
        QVERIFY(model.importXml(R"(<variables key="run"><variable key="engine_speed"/></variables>)", true));
        QCOMPARE(existing->unitType, QuantityUnitless);
        QCOMPARE(existing->unit, Units::defaultUnit(0));
    }

    void loadDefaultChecksKeyAndMerges()
    {
        QTemporaryDir dir;
        const QString def = dir.filePath("default.xml");
        QVERIFY(writeFile(def, twoSetups));
        ChannelSetupModel model(ChannelSetupModel::Live);
        model.loadFromFile(dir.filePath("runVariables.xml"), def);
        // A row the default does not know. It has to survive loadDefault, which gives the two
        // default rows plus this one, 3 in all.
        model.getSetup("extra");
        model.getSetup("a_power")->decimals = 7;
        model.loadDefault();
        // The default's 2 decimals overwrite the user's 7, so loading the default does discard
        // changes to setups it contains.
        QCOMPARE(model.getSetup("a_power")->decimals, 2);
        QCOMPARE(model.rowCount(), 3);

        ChannelSetupModel analysis(ChannelSetupModel::Analyze);
        MessageCapture capture;
        // The document has the root key "run" and is accepted here, as at any start. Loading the
        // same document again with loadDefault counts as a preset, and there the wrong key is
        // refused.
        analysis.loadFromFile(dir.filePath("analyzeVariables.xml"), def);
        analysis.loadDefault(); // a live document into the analysis table
        QCOMPARE(capture.lastText(), QString("Invalid channel preset format"));
    }

    void globalTablesAndSettingsHook()
    {
        QCOMPARE(liveSetupModel->rootKey(), QString("run"));
        QCOMPARE(analyzeSetupModel->rootKey(), QString("analyze"));
        QCOMPARE(analyzeSetupModel->name(), QString("channelsettings_analyze"));
        // Has to come before loadChannelSetups, which reaches the two global tables through the
        // hook installed here.
        ChannelsModule::install();
        MySettings::instance().loadChannelSetups();
        // The temporary home made in init stands for the user's home, so the folder the settings
        // use lies inside it and no real user files are touched.
        const QString folder = QDir(home->path()).absoluteFilePath(".varnix");
        QCOMPARE(liveSetupModel->fileName(), QDir(folder).absoluteFilePath("runVariables.xml"));
        QVERIFY(liveSetupModel->rowCount() > 0);
        QCOMPARE(analyzeSetupModel->rowCount(), 12);
        // Both tables came from defaults, so their files appear by the delayed save. The wait runs
        // the event loop that the save needs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).absoluteFilePath("analyzeVariables.xml")),
                                 TestUtil::hangBoundMs(20 * 600));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).absoluteFilePath("runVariables.xml")),
                                 TestUtil::hangBoundMs(20 * 600));
        // The settings store was opened inside the temporary home, so it is closed before cleanup
        // removes that home.
        MySettings::destroyInstance();
    }
};

VARNIX_TEST_MAIN(TstSetupTable)
#include "tst_setuptable.moc"
