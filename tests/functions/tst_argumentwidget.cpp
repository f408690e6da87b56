/*
 * Works the operand editor row as a user would, through its type, quantity and unit selectors, its
 * text field, double-clicks and the context menu, and compares the operand with what the row
 * shows. Fixed channel tables replace those for functions and input channels, and hooks answer in
 * place of the menu and the choosers, so no test waits for input. Part of the row's work after a
 * type change is queued, so tests flush events before they rely on the result. The hooks are
 * shared, and cleanup resets them after each run.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/UserChannelTable.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "functions/Argument.h"
#include "functions/ArgumentLineEdit.h"
#include "functions/ArgumentWidget.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/FunctionsModule.h"
#include "functions/FunctionsProjectAccess.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunFieldCatalogue.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QtTest>
#include <memory>
#include <utility>

namespace {

// The quantity goes into the setup as well as the constructor, because channelsOfType in the test
// table filters by the setup's unitType.
std::unique_ptr<RunChannel> argumentWidgetTestChannel(const QString& key, Quantity quantity)
{
    auto c = std::make_unique<RunChannel>(0, QString(), 0, QString(), quantity);
    c->setup->key = key;
    c->setup->unitType = quantity;
    emit c->setup->signal_setupChanged();
    return c;
}

// Each lambda keeps its own copy of the list, but the channels still belong to the caller and have
// to outlive the table.
UserChannelTable_t argumentWidgetTestTable(const QList<RunChannel*>& list)
{
    UserChannelTable_t table;
    table.channelByKey.set([list](const QString& key) -> RunChannel* {
        for (RunChannel* c : list)
            if (c->setup->key == key)
                return c;
        return nullptr;
    });
    table.allChannels.set([list] { return list; });
    // A negative quantity means no filter: -1 returns the whole list, while QuantitySpeed returns
    // just the channels of that quantity.
    table.channelsOfType.set([list](int quantity) {
        QList<RunChannel*> out;
        for (RunChannel* c : list)
            if (quantity < 0 || c->setup->unitType == quantity)
                out.append(c);
        return out;
    });
    return table;
}

// Keeps the menu's order and includes disabled entries, so comparing the result also checks the
// order.
QStringList argumentWidgetMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

// The fixture owns the channels, while the installed tables hold raw pointers to them. The tables
// therefore have to be replaced again before the fixture is destroyed.
class TestArgumentWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RunChannel> speedFunction; // "F_speed", a function of quantity speed
    std::unique_ptr<RunChannel> sharedKey;     // "both": a function and an input channel
    std::unique_ptr<RunChannel> speedInput;    // "I_speed", an input channel of quantity speed
    UserChannelTable_t savedFunctions;
    UserChannelTable_t savedInputs;
    ArgumentWidgetHooks::Hooks& hooks = ArgumentWidgetHooks::hooks();
    int projectField = -1; // a real-valued project field with a quantity
    Quantity projectQuantity = QuantityNone;

    // Picks the entry with this text from the next menu and records the offered texts.
    void pickMenuEntry(const QString& text, QStringList* offered, QStringList* enabled = nullptr)
    {
        // The hook keeps the two list pointers, so the caller's lists must still exist when the
        // menu opens. A text that matches no entry returns null, like a menu closed without a
        // choice.
        hooks.runMenu.set([text, offered, enabled](QMenu* menu, const QPoint&) -> QAction* {
            *offered = argumentWidgetMenuTexts(menu);
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                // Enabled texts are appended while the offered ones are replaced, so an enabled
                // list passed in twice would hold the entries of both menus.
                if (enabled && action->isEnabled())
                    *enabled << action->text();
                if (action->text() == text)
                    picked = action;
            }
            return picked;
        });
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        // Registers the operand factory and the editor factory, which is why cleanupTestCase
        // resets both.
        FunctionsModule::install();
        speedFunction = argumentWidgetTestChannel("F_speed", QuantitySpeed);
        sharedKey = argumentWidgetTestChannel("both", QuantitySpeed);
        speedInput = argumentWidgetTestChannel("I_speed", QuantitySpeed);
        savedFunctions = std::exchange(Channels::userChannelTable(UserChannelKind::Functions),
                                       argumentWidgetTestTable({speedFunction.get(), sharedKey.get()}));
        savedInputs = std::exchange(Channels::userChannelTable(UserChannelKind::InputChannels),
                                    argumentWidgetTestTable({speedInput.get(), sharedKey.get()}));
        // The field is searched for and not named by a fixed id, so the tests don't depend on the
        // order of the catalogue. The first match is taken.
        for (int id = 0; id < RunFieldCatalogue::projectFieldCount(); ++id) {
            const FieldCatalogueEntry_t* field = RunFieldCatalogue::projectField(id);
            // The flag test looks at the lowest bit alone: flags of 2 would pass, flags of 3 would
            // not.
            if (field->quantity > 0 && field->dataType == SQLiteDataType::Real && !(field->flags & 1)) {
                projectField = id;
                projectQuantity = Quantity(field->quantity);
                break;
            }
        }
        // Without such a field the project tests would run with -1, the value for no field. A
        // failure here keeps QtTest from running the test functions at all.
        QVERIFY(projectField >= 0);
    }

    void cleanupTestCase()
    {
        // Both tables go back before the channels they point to are destroyed with the fixture.
        Channels::userChannelTable(UserChannelKind::Functions) = savedFunctions;
        Channels::userChannelTable(UserChannelKind::InputChannels) = savedInputs;
        DynoSettingEditorFactory::argumentFactory().reset();
        AbstractArgument::factory().reset();
    }

    // QtTest calls this after each test function and each data row, also after a failure. Several
    // hooks capture local variables by reference, so they must not stay set once the test has
    // returned.
    void cleanup()
    {
        hooks.runMenu.reset();
        hooks.chooseChannel.reset();
        hooks.chooseNamedItem.reset();
        hooks.newFunction.reset();
        hooks.editFunction.reset();
    }

    void installedAsTheOperandEditor()
    {
        QWidget parent;
        AbstractArgumentWidget* editor = DynoSettingEditorFactory::createArgumentWidget(&parent);
        // The cast gives null if the factory made some other kind of editor.
        auto* row = qobject_cast<ArgumentWidget*>(editor);
        QVERIFY(row);
        QCOMPARE(row->typeSelector->count(), 4);
        // The order of the entries matters: the other tests pass the type constants as indexes to
        // this selector.
        const QStringList rows{"null", "constant", "channel", "proj. info"};
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(row->typeSelector->itemText(i), rows.at(i));
        // The settings store finds the four parts among the direct children.
        row->setObjectName("argumentWidget_test_gate");
        // Binding derives the names of the parts from the row's own object name, so that name has
        // to be set first.
        MySettings::instance().bindArgumentWidget(row);
        QCOMPARE(row->typeSelector->objectName(), QStringLiteral("argumentWidget_test_gate/type"));
        QCOMPARE(row->quantitySelector->objectName(), QStringLiteral("argumentWidget_test_gate/quantity"));
        QCOMPARE(row->unitSelector->objectName(), QStringLiteral("argumentWidget_test_gate/unit"));
        QCOMPARE(row->valueField->objectName(), QStringLiteral("argumentWidget_test_gate/value"));
    }

    // A settings page's operand row comes back from the settings file after a restart.
    void restoredBySettingsBinding()
    {
        {
            // The inner scope ends the life of the first row, which its page deletes, before the
            // settings are opened again.
            QWidget page;
            auto* row = new ArgumentWidget(&page);
            row->setObjectName("argumentWidget_test_restart");
            MySettings::instance().bindArgumentWidget(row);
            row->quantitySelector->setQuantity(QuantitySpeed);
            row->typeSelector->setCurrentIndex(ArgumentConstant);
            // Lets the queued validation after the type change finish before any text is typed.
            TestUtil::flushEvents();
            row->valueField->setText("12.5");
            // The text is read in the unit shown, so the expected number is 12.5 converted to SI
            // by that unit.
            QCOMPARE(row->argument->value, row->unitSelector->getUnit()->toSI(12.5));
        }
        // Plays the part of a restart: the next call to instance() has to start from what was
        // stored.
        MySettings::destroyInstance();
        QWidget page;
        auto* row = new ArgumentWidget(&page);
        // The same object name as before, since the stored values are found by it.
        row->setObjectName("argumentWidget_test_restart");
        MySettings::instance().bindArgumentWidget(row);
        TestUtil::flushEvents();
        QCOMPARE(row->argument->type, int(ArgumentConstant));
        QCOMPARE(row->argument->quantity, int(QuantitySpeed));
        QCOMPARE(row->valueField->text(), QStringLiteral("12.5")); // the text as typed
        QCOMPARE(row->argument->value, row->unitSelector->getUnit()->toSI(12.5));
    }

    // Only a constant is typed in, so it alone has a validator and a visible unit. Channels and
    // project fields are picked through a chooser, which leaves their text field enabled but
    // read-only.
    void rowFollowsType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("validated");
        QTest::addColumn<bool>("unitShown");
        QTest::newRow("null") << int(ArgumentNull) << false << false << false << false;
        QTest::newRow("constant") << int(ArgumentConstant) << true << false << true << true;
        QTest::newRow("channel") << int(ArgumentChannel) << true << true << false << false;
        QTest::newRow("proj. info") << int(ArgumentProjectInfo) << true << true << false << false;
    }

    void rowFollowsType()
    {
        QFETCH(int, type);
        QFETCH(bool, enabled);
        QFETCH(bool, readOnly);
        QFETCH(bool, validated);
        QFETCH(bool, unitShown);
        QWidget window;
        auto* row = new ArgumentWidget(&window);
        // isVisible is false for a child as long as its window is hidden, so the window has to be
        // shown.
        window.show();
        row->typeSelector->setCurrentIndex(type);
        // The type reaches the operand through the event loop, so the comparison is retried until
        // it holds or times out.
        QTRY_COMPARE(row->argument->type, type);
        QCOMPARE(row->valueField->isEnabled(), enabled);
        QCOMPARE(row->valueField->isReadOnly(), readOnly);
        QCOMPARE(row->valueField->validator() != nullptr, validated);
        QCOMPARE(row->unitSelector->isVisible(), unitShown);
        // The quantity selector stays visible for all four types.
        QVERIFY(row->quantitySelector->isVisible());
    }

    // Both values lose digits in the text, which has six decimals. Reading the text back would
    // turn one third into 0.333333 and 1e-7 into 0.
    void showingAConstantKeepsIt_data()
    {
        QTest::addColumn<double>("valueSI");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one third") << 1.0 / 3.0 << "0.333333";
        QTest::newRow("below the shown digits") << 1e-7 << "0.000000";
    }

    void showingAConstantKeepsIt()
    {
        QFETCH(double, valueSI);
        QFETCH(QString, shown);
        Argument operand;
        operand.setConstant(valueSI, false);
        QSignalSpy changes(&operand, &AbstractArgument::signal_argumentChanged);
        // The row edits the caller's operand, which is declared earlier and so outlives the row.
        ArgumentWidget row(nullptr, &operand);
        QCOMPARE(row.valueField->text(), shown);
        TestUtil::flushEvents(); // the queued validation after the type change
        // QCOMPARE allows doubles a relative difference of about one in 10^12. A value read back
        // as 0.333333 is off by one in a million and would still fail.
        QCOMPARE(operand.value, valueSI);
        QCOMPARE(changes.count(), 0);

        // Refreshes, another unit and an owner's validation leave it as it is.
        row.slot_updateWidgetToCurrentArgument();
        // False means that nothing was refused. The text was not edited, so the operand keeps its
        // exact value and not the rounded one on display.
        QCOMPARE(row.slot_validateAndUpdateArgument(), false);
        QCOMPARE(operand.value, valueSI);
        QCOMPARE(operand.type, int(ArgumentConstant));

        // Typing takes the text.
        row.valueField->setText("0.25");
        QCOMPARE(operand.value, 0.25);
    }

    void unitChangeKeepsTheSIValue()
    {
        Argument operand;
        operand.quantity = QuantitySpeed;
        operand.unit = Units::defaultUnit(QuantitySpeed);
        operand.setConstant(10.0, false);
        ArgumentWidget row(nullptr, &operand);
        const QStringList units = Units::unitNames(QuantitySpeed);
        // The test needs a second unit to switch to.
        QVERIFY(units.size() > 1);
        // Takes the last unit of the list, or the first one if the operand already uses the last.
        const QString other = units.last() == operand.unit->name ? units.first() : units.last();
        row.unitSelector->setUnitByName(other);
        QCOMPARE(operand.unit->name, other);
        // Changing the unit converts the text and not the operand: the same 10.0 in SI is just
        // shown differently.
        QCOMPARE(operand.value, 10.0);
        QCOMPARE(row.valueField->text(), QString::number(operand.unit->fromSI(10.0), 'f', 6));
        // A number typed now is read in the new unit.
        row.valueField->setText("2");
        QCOMPARE(operand.value, operand.unit->toSI(2.0));
    }

    void fixedQuantity()
    {
        ArgumentWidget row;
        // A quantity set this way is selected and locked. Passing -1 unlocks the selector but
        // leaves the quantity at 5.
        row.setUnitType(5);
        QCOMPARE(int(row.quantitySelector->quantity()), 5);
        QVERIFY(!row.quantitySelector->isEnabled());
        QCOMPARE(row.argument->quantity, 5);
        row.setUnitType(-1);
        QVERIFY(row.quantitySelector->isEnabled());
        QCOMPARE(int(row.quantitySelector->quantity()), 5);
    }

    void quantityChangeResetsTheValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("constant") << int(ArgumentConstant);
        QTest::newRow("channel") << int(ArgumentChannel);
        QTest::newRow("proj. info") << int(ArgumentProjectInfo);
    }

    void quantityChangeResetsTheValue()
    {
        QFETCH(int, type);
        Argument operand;
        operand.quantity = QuantitySpeed;
        operand.unit = Units::defaultUnit(QuantitySpeed);
        // Gives the operand something to lose for its type: a number, a channel or a project
        // field.
        if (type == ArgumentConstant)
            operand.setConstant(7.5, false);
        else if (type == ArgumentChannel)
            operand.setChannelSource(speedFunction.get(), false);
        else
            operand.setProjectInfo(projectField, false);
        ArgumentWidget row(nullptr, &operand);
        TestUtil::flushEvents();

        // The same quantity changes nothing.
        row.quantitySelector->setQuantity(QuantitySpeed);
        QCOMPARE(operand.type, type);
        // The members that belong to the other types hold their neutral values: 0.0, no channel
        // and field -1.
        QCOMPARE(operand.value, type == ArgumentConstant ? 7.5 : 0.0);
        QCOMPARE(operand.channel, type == ArgumentChannel ? speedFunction.get() : nullptr);
        QCOMPARE(operand.projectField, type == ArgumentProjectInfo ? projectField : -1);

        // A different quantity makes the old source meaningless, so it is dropped while the type
        // stays.
        row.quantitySelector->setQuantity(QuantityPower);
        TestUtil::flushEvents();
        QCOMPARE(operand.type, type);
        QCOMPARE(operand.quantity, int(QuantityPower));
        // The expected zero is a zero in the new default unit, converted to SI. The two differ for
        // units with an offset, as 0 degrees Celsius is 273.15 kelvin.
        QCOMPARE(operand.value, type == ArgumentConstant ? Units::defaultUnit(QuantityPower)->toSI(0.0) : 0.0);
        if (type == ArgumentConstant)
            QCOMPARE(operand.unit, Units::defaultUnit(QuantityPower));
        QCOMPARE(operand.channel, nullptr);
        QCOMPARE(operand.projectField, -1);
    }

    void channelToConstantStoresZero()
    {
        Argument operand;
        operand.setChannelSource(speedFunction.get(), false);
        ArgumentWidget row(nullptr, &operand);
        // The field holds a channel key here, which can't be read as a number after the switch.
        // The text is therefore emptied and the constant becomes 0.
        QCOMPARE(row.valueField->text(), QStringLiteral("F_speed"));
        row.typeSelector->setCurrentIndex(ArgumentConstant);
        TestUtil::flushEvents();
        QCOMPARE(operand.type, int(ArgumentConstant));
        QCOMPARE(operand.value, 0.0);
        QCOMPARE(operand.channel, nullptr);
        QCOMPARE(row.valueField->text(), QString());
    }

    // "@field" is replaced at run time by the key of the field found in initTestCase. Empty text
    // is no error for either type: it stands for no channel or no field.
    void validation_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("known channel") << int(ArgumentChannel) << "F_speed" << false << QString();
        QTest::newRow("unknown channel") << int(ArgumentChannel) << "nope" << true
                                         << "Channel key 'nope' is invalid for argument";
        QTest::newRow("empty channel") << int(ArgumentChannel) << "" << false << QString();
        QTest::newRow("known project key") << int(ArgumentProjectInfo) << "@field" << false << QString();
        QTest::newRow("unknown project key")
            << int(ArgumentProjectInfo) << "nope" << true << "Project info key 'nope' is invalid for argument";
        QTest::newRow("empty project key") << int(ArgumentProjectInfo) << "" << false << QString();
    }

    void validation()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        if (text == QLatin1String("@field"))
            text = RunFieldCatalogue::projectFieldKey(projectField);
        // Collects messages from here on, so the test can count them as well as read the last one.
        MessageCapture capture;
        Argument operand;
        operand.quantity = QuantitySpeed;
        ArgumentWidget row(nullptr, &operand);
        row.typeSelector->setCurrentIndex(type);
        TestUtil::flushEvents();
        {
            // Blocks the field's signals so that the text arrives without the row noticing. The
            // explicit call below then does the validation, and the braces release the block
            // before it.
            const QSignalBlocker blocker(row.valueField);
            row.valueField->setText(text);
        }
        // The return value is true when the text was refused, which also logs one message and
        // clears the field.
        QCOMPARE(row.slot_validateAndUpdateArgument(), refused);
        QCOMPARE(operand.type, type);
        if (refused) {
            QCOMPARE(capture.count(), 1);
            QCOMPARE(capture.lastText(), message);
            QCOMPARE(row.valueField->text(), QString());
        } else {
            QCOMPARE(capture.count(), 0);
            QCOMPARE(row.valueField->text(), text);
        }
        // Unknown and empty keys both end without a channel. The type stays channel in either
        // case.
        if (type == ArgumentChannel)
            QCOMPARE(operand.channel, text == QLatin1String("F_speed") ? speedFunction.get() : nullptr);
        else
            QCOMPARE(operand.projectField, refused || text.isEmpty() ? -1 : projectField);
    }

    void channelChooser()
    {
        MessageCapture capture;
        Argument operand;
        operand.quantity = QuantityPower; // no test channel has it
        operand.setChannelSource(nullptr, false);
        ArgumentWidget row(nullptr, &operand);
        int asked = 0;
        RunChannel* answer = nullptr;
        QList<RunChannel*> offered;
        // The locals are captured by reference, so changing the answer later in the test changes
        // the next reply of the chooser.
        hooks.chooseChannel.set([&](QWidget* parent, const QList<RunChannel*>& list, RunChannel** chosen) {
            ++asked;
            offered = list;
            *chosen = answer;
            // The chooser counts as accepted just when the row passes itself as the parent, so a
            // wrong parent makes the later bindings fail.
            return parent == &row;
        });
        emit row.valueField->signal_mouseDoubleClicked();
        // With nothing to offer, the chooser stays closed and a message names the quantity.
        QCOMPARE(asked, 0);
        QCOMPARE(capture.count(), 1);
        QCOMPARE(
            capture.lastText(),
            QStringLiteral("No channel with type \"%1\" is available").arg(Units::quantityNames().at(QuantityPower)));

        row.quantitySelector->setQuantity(QuantitySpeed);
        answer = sharedKey.get();
        emit row.valueField->signal_mouseDoubleClicked();
        QCOMPARE(asked, 1);
        // The offer has to combine the function table and the input channel table.
        QVERIFY(offered.contains(speedFunction.get()) && offered.contains(speedInput.get()));
        QCOMPARE(operand.channel, sharedKey.get());
        QCOMPARE(row.valueField->text(), QStringLiteral("both"));

        // Accepted without a selected row: a channel operand without channel.
        answer = nullptr;
        emit row.valueField->signal_mouseDoubleClicked();
        QCOMPARE(operand.type, int(ArgumentChannel));
        QCOMPARE(operand.channel, nullptr);
        QCOMPARE(row.valueField->text(), QString());
    }

    void projectChooser()
    {
        Argument operand;
        operand.quantity = QuantityUnitless;
        operand.setProjectInfo(projectField, false);
        ArgumentWidget row(nullptr, &operand);
        int asked = 0;
        QString answer;
        ArgumentWidgetHooks::NamedItems offered;
        hooks.chooseNamedItem.set([&](QWidget*, const ArgumentWidgetHooks::NamedItems& items, QString* chosen) {
            ++asked;
            offered = items;
            *chosen = answer;
            return true;
        });
        // Opens also when no field has the quantity; no selection stores field -1.
        row.quantitySelector->setQuantity(QuantityAngle);
        // Makes sure that no field has this quantity, since the check for an empty offer below
        // depends on it.
        QVERIFY(FunctionsProjectAccess::fieldsOfQuantity(QuantityAngle).isEmpty());
        emit row.valueField->signal_mouseDoubleClicked();
        QCOMPARE(asked, 1);
        QVERIFY(offered.isEmpty());
        QCOMPARE(operand.projectField, -1);

        // The search in initTestCase stored this quantity together with the field, so the field
        // has to be in the offer.
        row.quantitySelector->setQuantity(projectQuantity);
        answer = RunFieldCatalogue::projectFieldKey(projectField);
        emit row.valueField->signal_mouseDoubleClicked();
        QCOMPARE(asked, 2);
        bool listed = false;
        // The first part of an item is compared with the field's key, which is also what the
        // chooser returns.
        for (const auto& item : offered)
            listed = listed || item.first == answer;
        QVERIFY(listed);
        QCOMPARE(operand.projectField, projectField);
        QCOMPARE(row.valueField->text(), answer);
    }

    void doubleClickOnNullOrConstantDoesNothing()
    {
        int asked = 0;
        // Counts the call and returns true, so a chooser opened by mistake would show up in the
        // counter. Both hooks share that counter.
        hooks.chooseChannel.set([&](QWidget*, const QList<RunChannel*>&, RunChannel**) { return ++asked > 0; });
        hooks.chooseNamedItem.set(
            [&](QWidget*, const ArgumentWidgetHooks::NamedItems&, QString*) { return ++asked > 0; });
        ArgumentWidget row;
        // Channels of this quantity exist, so an empty offer can't be the reason why no chooser
        // opens.
        row.quantitySelector->setQuantity(QuantitySpeed);
        emit row.valueField->signal_mouseDoubleClicked();
        row.typeSelector->setCurrentIndex(ArgumentConstant);
        emit row.valueField->signal_mouseDoubleClicked();
        QCOMPARE(asked, 0);
    }

    void contextMenuEntries_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("entries");
        // These two entries lead the menu for every type, even where the operand has no channel.
        const QStringList always{"Choose channel", "Clear"};
        QTest::newRow("null") << int(ArgumentNull) << QString() << always;
        QTest::newRow("constant") << int(ArgumentConstant) << QString() << always;
        // With no channel bound there is nothing to edit, so the edit entry is missing while the
        // two for new channels are there.
        QTest::newRow("channel without channel")
            << int(ArgumentChannel) << QString() << (always + QStringList{"New function", "New UI input"});
        QTest::newRow("function") << int(ArgumentChannel) << "F_speed"
                                  << (always + QStringList{"Edit function", "New function", "New UI input"});
        QTest::newRow("input channel") << int(ArgumentChannel) << "I_speed"
                                       << (always + QStringList{"Edit UI input", "New function", "New UI input"});
        // The key is in both tables and the function wins: the menu offers "Edit function" and not
        // "Edit UI input".
        QTest::newRow("function and input channel")
            << int(ArgumentChannel) << "both"
            << (always + QStringList{"Edit function", "New function", "New UI input"});
    }

    void contextMenuEntries()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(QStringList, entries);
        Argument operand;
        operand.quantity = QuantitySpeed;
        if (type == ArgumentConstant)
            operand.setConstant(1.0, false);
        else if (type == ArgumentChannel)
            operand.setChannelSource(channels.getChannelByKey(key), false);
        ArgumentWidget row(nullptr, &operand);
        QStringList offered;
        // Chooses no entry, so the menu is listed without changing the operand.
        pickMenuEntry(QString(), &offered);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QCOMPARE(offered, entries);
    }

    // The steps share one operand and build on each other: F_speed is replaced by "both", survives
    // a cancelled dialog, is cleared and ends as a constant.
    void contextMenuActions()
    {
        Argument operand;
        operand.quantity = QuantitySpeed;
        operand.setChannelSource(speedFunction.get(), false);
        ArgumentWidget row(nullptr, &operand);
        QStringList offered;
        QStringList enabled;

        // "New UI input" stays disabled while no input list offers it.
        hooks.newFunction.set(
            [this](Quantity quantity) -> RunChannel* { return quantity == QuantitySpeed ? sharedKey.get() : nullptr; });
        pickMenuEntry("New function", &offered, &enabled);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QVERIFY(enabled.contains("New function"));
        QVERIFY(!enabled.contains("New UI input"));
        QCOMPARE(operand.channel, sharedKey.get());
        QCOMPARE(row.valueField->text(), QStringLiteral("both"));

        QString edited;
        // The hook receives the key of the channel bound by the step before, "both", and not the
        // original F_speed.
        hooks.editFunction.set([&edited](const QString& key) { edited = key; });
        pickMenuEntry("Edit function", &offered);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QCOMPARE(edited, QStringLiteral("both"));

        // A cancelled new function leaves the binding.
        hooks.newFunction.set([](Quantity) -> RunChannel* { return nullptr; });
        pickMenuEntry("New function", &offered);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QCOMPARE(operand.channel, sharedKey.get());

        pickMenuEntry("Clear", &offered);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QCOMPARE(row.valueField->text(), QString());
        // Clearing removes the channel but not the type, so the row stays ready for another
        // choice.
        QCOMPARE(operand.type, int(ArgumentChannel));
        QCOMPARE(operand.channel, nullptr);

        // No entry chosen: nothing happens.
        operand.setConstant(3.0, true);
        pickMenuEntry(QString(), &offered);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QCOMPARE(operand.value, 3.0);
    }

    // The operand has to give back the text it was set from, also for a channel that doesn't exist
    // yet, whose key is kept, and for null, which keeps its colon.
    void textFormRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("constant") << "constant:0.5";
        QTest::newRow("channel") << "channel:F_speed";
        QTest::newRow("channel not there yet") << "channel:F_later";
        QTest::newRow("null") << "null:";
    }

    void textFormRoundTrip()
    {
        QFETCH(QString, text);
        MessageCapture capture;
        ArgumentWidget row;
        row.setFromTypeKeyAndSourceString(text);
        // The queued validation runs here and must neither drop the pending key nor log a message
        // about it.
        TestUtil::flushEvents();
        QCOMPARE(row.getTypeKeyAndSourceString(), text);
        QCOMPARE(capture.count(), 0);
    }
};

// The test class is declared in a source file, so the moc output is included after it.
VARNIX_TEST_MAIN(TestArgumentWidget)
#include "tst_argumentwidget.moc"
