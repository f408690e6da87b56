// Settings binding of the widget-library editors and the SQL table view.

#include "TestMain.h"
#include "app/MySettings.h"
#include "lib/Units.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/LineEditWithHistory.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "SqlViewTestModel.h"
#include "TestUtil.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

// Checks what binding a widget to the settings does: values are kept under "UserSetting/" plus the
// object name, a stored value is loaded into the widget, and later changes are written back. The
// round-trip tests bind a widget in an inner scope, let it go, call restart() and bind a new one
// with the same name. The name has to be set before binding, because the key is built from it.
class TestTableViewBinding : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Asks for the singleton on each call, since a reference kept across restart() would dangle.
    MySettings& store() { return MySettings::instance(); }
    // Stands in for a program restart: the home stays, the settings object is replaced, and only
    // stored values survive. The tests call it after the widgets bound so far have left their
    // scope.
    void restart()
    {
        MySettings::destroyInstance();
        MySettings::instance();
    }

private slots:
    // Runs once before the first test, so units are ready when widgets are built for a quantity or
    // set by unit name.
    void initTestCase() { Units::init(); }
    void init()
    {
        // Each test gets its own home, so the checks that a key does not exist yet cannot be upset
        // by an earlier test.
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }
    void cleanup()
    {
        // The settings object is destroyed while its home still exists.
        MySettings::destroyInstance();
        home.reset();
    }

    void spinBoxWithUnitRoundTrip()
    {
        const QString key = "UserSetting/speed";
        {
            SpinBoxWithUnit box(nullptr, QuantitySpeed);
            box.setObjectName("speed");
            box.setRangeSI(0, 100);
            box.slot_setValueSI(10.0);
            // Nothing is stored yet, so binding keeps the widget's value of 10 and writes it out
            // together with the unit.
            store().bindSpinBoxWithUnit(&box);
            QCOMPARE(store().value(key).toDouble(), 10.0);
            QCOMPARE(store().value(key + "/unit").toString(), box.unitName());
            QVERIFY(!store().contains(key + "/stepType")); // only after a configuration change
            box.setUnitByName("mph");
            box.slot_setValueSI(20.0);
            box.setFontSize(14);
            // Font size and step type are stored on this signal, not with the value. The test
            // emits it itself, after which both keys must exist.
            emit box.signal_configurationChanged();
            QCOMPARE(store().value(key + "/fontSize").toInt(), 14);
            QVERIFY(store().contains(key + "/stepType"));
        }
        restart();
        SpinBoxWithUnit box(nullptr, QuantitySpeed);
        box.setObjectName("speed");
        box.setRangeSI(0, 100);
        // The spies are attached before binding, because they count the signals sent while stored
        // values are loaded: one for the value and one for the unit.
        QSignalSpy values(&box, &SpinBoxWithUnit::signal_valueChangedSI);
        QSignalSpy units(&box, &SpinBoxWithUnit::signal_unitChanged);
        store().bindSpinBoxWithUnit(&box);
        QCOMPARE(box.unitName(), QString("mph"));
        // The value is kept in SI, and 20 m/s is about 44.739 mph. Rounding that to the displayed
        // decimals shifts the value read back a little, so an exact comparison would be too
        // strict.
        VARNIX_FUZZY_COMPARE_D(box.getValueSI(), 20.0, 1e-3); // shown decimals of mph
        QCOMPARE(box.fontSize(), 14);
        QCOMPARE(values.count(), 1);
        QCOMPARE(units.count(), 1);
    }

    // The stored size is limited to between 6 and 40 on loading: 100 becomes 40, 2 becomes 6 and
    // 12 stays.
    void spinBoxWithUnitFontSizeClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("too big") << 100 << 40;
        QTest::newRow("too small") << 2 << 6;
        QTest::newRow("in range") << 12 << 12;
    }
    void spinBoxWithUnitFontSizeClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        // Written before the box exists, so the number reaches it only through binding.
        store().setValue("UserSetting/sb/fontSize", stored);
        SpinBoxWithUnit box(nullptr, QuantitySpeed);
        box.setObjectName("sb");
        store().bindSpinBoxWithUnit(&box);
        // Looks at the font the widget really uses, not at its own fontSize() getter.
        QCOMPARE(box.font().pointSize(), shown);
    }

    // Unlike the spin box, this editor writes no default. Binding signals the unit once, but the
    // key appears only when the unit is changed.
    void unitComboBoxWritesOnlyOnChange()
    {
        UnitComboBox combo(QuantitySpeed);
        combo.setObjectName("unit");
        QSignalSpy spy(&combo, &UnitComboBox::signal_unitChanged);
        store().bindUnitComboBox(&combo);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!store().contains("UserSetting/unit"));
        combo.setUnitByName("mph");
        QCOMPARE(store().value("UserSetting/unit").toString(), QString("mph"));

        // A second widget with the same name reads the stored unit within the same session,
        // without a restart.
        UnitComboBox again(QuantitySpeed);
        again.setObjectName("unit");
        store().bindUnitComboBox(&again);
        QCOMPARE(again.unitName(), QString("mph"));
    }

    // Binds a container as a whole. The children get no names here; binding names them after the
    // parent and their part, such as "gate/type", and each part has its own key.
    void argumentWidgetParts()
    {
        QWidget argument;
        argument.setObjectName("gate");
        auto* type = new QComboBox(&argument);
        type->addItems({"null", "constant", "channel", "proj. info"});
        auto* value = new QLineEdit(&argument);
        value->setText("1.5");
        auto* quantity = new QuantityComboBox(&argument);
        quantity->setQuantity(QuantitySpeed);
        auto* unit = new UnitComboBox(QuantitySpeed, &argument);
        store().bindArgumentWidget(&argument);
        QCOMPARE(type->objectName(), QString("gate/type"));
        // The type is stored as an index: a filled combo box starts on item 0, here "null".
        QCOMPARE(store().value("UserSetting/gate/type").toInt(), 0);
        QCOMPARE(store().value("UserSetting/gate/quantity").toInt(), int(QuantitySpeed));
        QCOMPARE(store().value("UserSetting/gate/value").toString(), QString("1.5"));
        // Type, quantity and value are written on binding, but the unit waits for a change, as it
        // does for a unit box bound alone.
        QVERIFY(!store().contains("UserSetting/gate/unit"));
        unit->setUnitByName("mph");
        QCOMPARE(store().value("UserSetting/gate/unit").toString(), QString("mph"));
    }

    void tableViewSortRestoredAndSavedOnClick()
    {
        // Declared outside the inner scope because both views use it, one before and one after the
        // restart.
        SqlViewTestModel model(SqlViewTestModel::sampleRows());
        {
            MySQLTableView view;
            view.setObjectName("runs");
            view.setSqlModel(&model);
            store().bindTableView(&view);
            QHeaderView* header = view.tableView->horizontalHeader();
            QCOMPARE(header->objectName(), QString("runs/headerState"));
            QCOMPARE(header->defaultAlignment(), Qt::AlignTop | Qt::AlignHCenter);
            // The click below needs laid-out header sections, so the view is given a size and must
            // be on screen first.
            view.resize(600, 300);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // Aims at the middle of the section, away from the edges where a press would start a
            // resize. A section at 100 that is 80 wide gives x = 140.
            const int x = header->sectionViewportPosition(SqlViewTestModel::Power)
                + header->sectionSize(SqlViewTestModel::Power) / 2;
            // The click goes to the header's viewport, since that is the widget which receives
            // mouse events in a scroll area.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
            const QString h = "UserSetting/runs/headerState";
            QCOMPARE(store().value(h + "/sortSection").toInt(), int(SqlViewTestModel::Power));
            QCOMPARE(store().value(h + "/sortOrder").toInt(), int(header->sortIndicatorOrder()));
            QVERIFY(store().contains(h));
            // The order must be saved again on a second click, whichever way the indicator then
            // points, so it is compared with the header and not with a fixed order.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
            QCOMPARE(store().value(h + "/sortOrder").toInt(), int(header->sortIndicatorOrder()));
        }
        const QString h = "UserSetting/runs/headerState";
        const int order = store().value(h + "/sortOrder").toInt();
        // Name was not clicked, so finding it after the restart shows that the sort section is
        // taken from this key. The order is read beforehand as the expected value.
        store().setValue(h + "/sortSection", int(SqlViewTestModel::Name));
        restart();
        MySQLTableView view;
        view.setObjectName("runs");
        view.setSqlModel(&model);
        store().bindTableView(&view);
        QHeaderView* header = view.tableView->horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), int(SqlViewTestModel::Name));
        QCOMPARE(int(header->sortIndicatorOrder()), order);
        // The restore itself writes nothing back.
        QCOMPARE(store().value(h + "/sortSection").toInt(), int(SqlViewTestModel::Name));
        QVERIFY(store().pendingHeaderViews.isEmpty());
    }

    void smallEditorsRoundTrip()
    {
        {
            ColorButton color;
            color.setObjectName("color");
            color.setColor(QColor("#112233"));
            store().bindColorButton(&color);
            QCOMPARE(store().value("UserSetting/color").toString(), QString("#112233"));
            // The colour is stored as #rrggbb, so the alpha of 40 is lost: 10, 20, 30 become 0a,
            // 14, 1e, and the colour loaded later is opaque.
            color.setColor(QColor(10, 20, 30, 40));
            QCOMPARE(store().value("UserSetting/color").toString(), QString("#0a141e"));

            ShortcutWidget shortcut;
            shortcut.setObjectName("shortcut");
            store().bindShortcutWidget(&shortcut);
            shortcut.setSequence(QKeySequence(Qt::CTRL | Qt::Key_F5));
            // Storing hangs on the signal, so the test emits it after the setter; the gamepad part
            // below does the same.
            emit shortcut.signal_sequenceChanged(shortcut.sequence());
            QCOMPARE(store().value("UserSetting/shortcut").toString(), QString("Ctrl+F5"));

            // Declared before the widget that gets its address, so it is destroyed after it.
            GamepadEvent event(nullptr, GamepadEvent::pressMode);
            GamepadWidget pad(&event);
            pad.setObjectName("pad");
            store().bindGamepadWidget(&pad);
            pad.slot_setEvent("1:3:-");
            emit pad.signal_eventChanged(pad.eventString());
            QCOMPARE(store().value("UserSetting/pad").toString(), event.toString());

            LineEditWithHistory history;
            history.setObjectName("history");
            store().bindLineEditWithHistory(&history);
            // An empty history leaves no key behind on binding; the list is stored once an entry
            // has been added.
            QVERIFY(!store().contains("UserSetting/history"));
            history.setText("alpha");
            history.addToHistory();
            QCOMPARE(store().value("UserSetting/history").toStringList(), QStringList({"alpha"}));
        }
        restart();
        ColorButton color;
        color.setObjectName("color");
        // Attached before binding, to count the one signal sent when the stored colour is loaded.
        QSignalSpy colorSpy(&color, &ColorButton::signal_colorChanged);
        store().bindColorButton(&color);
        QCOMPARE(color.color(), QColor("#0a141e"));
        QCOMPARE(colorSpy.count(), 1);

        ShortcutWidget shortcut;
        shortcut.setObjectName("shortcut");
        store().bindShortcutWidget(&shortcut);
        QCOMPARE(shortcut.sequence(), QKeySequence(Qt::CTRL | Qt::Key_F5));

        GamepadEvent event(nullptr, GamepadEvent::pressMode);
        GamepadWidget pad(&event);
        pad.setObjectName("pad");
        QSignalSpy padSpy(&pad, &GamepadWidget::signal_eventChanged);
        store().bindGamepadWidget(&pad);
        // The 3 is the middle field of "1:3:-" set before the restart, so the stored text went
        // through the widget into the event.
        QCOMPARE(event.eventId(), 3);
        QCOMPARE(padSpy.count(), 1);

        LineEditWithHistory history;
        history.setObjectName("history");
        store().bindLineEditWithHistory(&history);
        QCOMPARE(history.history(), QStringList({"alpha"}));

        // A text that names no colour is ignored.
        store().setValue("UserSetting/color2", "no colour");
        ColorButton other;
        other.setObjectName("color2");
        // Set before binding, so red is what must remain when the stored text is turned down.
        other.setColor(Qt::red);
        store().bindColorButton(&other);
        QCOMPARE(other.color(), QColor(Qt::red));
    }
};

VARNIX_TEST_MAIN(TestTableViewBinding)
#include "tst_tableview_binding.moc"
