/*
 * Puts an operand that is null, a constant, a channel or a project field through its setters, its
 * text form and its XML form, and checks values, keys and channel bindings. Key lookups resolve
 * against a small channel table that initTestCase installs in place of the input channel table.
 * The channels, that table, the project hooks and the operand factory outlive a single test, so a
 * test that changes one of them has to put it back. cleanupTestCase restores what the fixture
 * itself replaced.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "channels/AbstractArgument.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/UserChannelTable.h"
#include "dyno/DynoProjectHook.h"
#include "functions/Argument.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Assigning the key notifies nobody, so the change signal is emitted by hand. Bound operands take
// a new key on that same signal.
std::unique_ptr<RunChannel> liveChannel(const QString& key)
{
    auto c = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
    c->setup->key = key;
    emit c->setup->signal_setupChanged();
    return c;
}

// The document comes from the caller because the returned element is a handle to a node in it.
QDomElement argumentElement(QDomDocument& doc, const QString& xml)
{
    // The explicit bool() fits both forms of setContent: the one returning a bool and the one
    // returning a result object.
    [[maybe_unused]] const bool parsed = bool(doc.setContent(xml));
    return doc.documentElement();
}

// Flattens four attributes into one string, so that one comparison covers them all. A missing unit
// prints as "-", which tells it apart from an empty one; the other three print as empty when they
// are missing.
QString writtenXml(const Argument& argument)
{
    // A default-constructed QDomElement is null and takes no attributes, so a document has to
    // create it.
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    argument.writeDomElement(element);
    return QStringLiteral("type=%1 value=%2 unitType=%3 unit=%4")
        .arg(element.attribute("type"), element.attribute("value"), element.attribute("unitType"),
             element.hasAttribute("unit") ? element.attribute("unit") : QStringLiteral("-"));
}

} // namespace

class TestArgument : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // bindingFollowsTheChannel renames this channel and then gives it back the key "rpm".
    std::unique_ptr<RunChannel> rpm;
    std::unique_ptr<RunChannel> torque;
    UserChannelTable_t savedTable;
    // A reference to shared hooks: whatever a test sets here stays set for the next one.
    DynoProjectHook::Hooks& projectHooks = DynoProjectHook::hooks();

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        rpm = liveChannel("rpm");
        torque = liveChannel("torque");
        UserChannelTable_t table;
        QList<RunChannel*> list{rpm.get(), torque.get()};
        // The list is captured by value and so survives this function, but its pointers are still
        // owned by the fixture. An unknown key gives null.
        table.channelByKey.set([list](const QString& key) -> RunChannel* {
            for (RunChannel* c : list)
                if (c->setup->key == key)
                    return c;
            return nullptr;
        });
        savedTable = std::exchange(Channels::userChannelTable(UserChannelKind::InputChannels), table);
    }

    void cleanupTestCase()
    {
        // The replaced table holds raw pointers to the channels, so it has to go before the
        // members that own them are destroyed.
        Channels::userChannelTable(UserChannelKind::InputChannels) = savedTable;
        // A failed QCOMPARE returns from its test at once, which can leave a hook or the factory
        // set. These resets cover that case.
        projectHooks.activeProjectData.reset();
        AbstractArgument::factory().reset();
    }

    void newOperandIsNull()
    {
        Argument a;
        // NaN is unequal to itself, hence std::isnan. A null operand has no value, although its
        // description reads "0".
        QVERIFY(std::isnan(a.getValue()));
        QVERIFY(std::isnan(a.getValueS(0)));
        QVERIFY(std::isnan(a.getValueS(-1)));
        QCOMPARE(a.getSourceString(), QString());
        QCOMPARE(a.getDescription(), QStringLiteral("0"));
        QCOMPARE(a.getTypeKey(), QStringLiteral("null"));
        QVERIFY(a.isNull());
        QCOMPARE(a.unit, Units::unitlessUnit());
    }

    // The two lookups by key treat unknown text differently: argumentTypeByKey falls back to 0,
    // also for a key in the wrong case, while operatorByKey returns -1.
    void typeKeys()
    {
        QCOMPARE(FunctionCatalogueData::argumentTypeKey(3), QStringLiteral("projectInfo"));
        QCOMPARE(FunctionCatalogueData::argumentTypeKey(4), QStringLiteral("unknown"));
        QCOMPARE(FunctionCatalogueData::argumentTypeByKey("channel"), 2);
        QCOMPARE(FunctionCatalogueData::argumentTypeByKey("Channel"), 0);
        QCOMPARE(FunctionCatalogueData::operatorKey(32), QStringLiteral("map2D"));
        QCOMPARE(FunctionCatalogueData::operatorByKey("PID controller unipolar"), 27);
        QCOMPARE(FunctionCatalogueData::operatorByKey("nothing"), -1);
        QCOMPARE(FunctionCatalogueData::operatorLabel(16, 1), QStringLiteral("1 if higher than"));
        QCOMPARE(FunctionCatalogueData::operatorLabel(16, 3), QString());
        QCOMPARE(FunctionCatalogueData::operatorDescription(26),
                 QStringLiteral("PID controller bipolar (-1.0\u00f71.0)"));
        // An operator's number has to match its position, so inserting or swapping entries without
        // renumbering them fails here.
        for (int i = 0; i < FunctionCatalogueData::OperatorCount; ++i)
            QCOMPARE(FunctionCatalogueData::operatorData(i)->number, i);
        QVERIFY(!FunctionCatalogueData::operatorData(33));
    }

    // The text keeps six significant digits, so 1234567 is written as 1.23457e+06 and comes back
    // as 1234570, not as the value that was set.
    void constantTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("readBack");
        QTest::newRow("large") << 1234567.0 << "1.23457e+06" << 1234570.0;
        QTest::newRow("half") << 0.5 << "0.5" << 0.5;
        QTest::newRow("small") << 0.00001 << "1e-05" << 0.00001;
        QTest::newRow("negative") << -42.0 << "-42" << -42.0;
    }

    void constantTexts()
    {
        QFETCH(double, value);
        QFETCH(double, readBack);
        Argument a;
        a.setConstant(value, false);
        QTEST(a.getSourceString(), "source");
        QDomDocument doc;
        QDomElement element = doc.createElement("argument");
        a.writeDomElement(element);
        // A fresh operand, so the type and value can come from nowhere but the element.
        Argument back;
        back.parseDomElement(element);
        QCOMPARE(back.type, int(ArgumentConstant));
        QCOMPARE(back.getValue(), readBack);
    }

    // The value is held in SI and converted for display: 10 m/s times 3.6 gives 36 km/h. The XML
    // keeps the SI number 10 next to the unit name, so a reader must not convert it again.
    void constantInUnit()
    {
        Argument a;
        a.quantity = QuantitySpeed;
        a.unit = Units::getUnit(QuantitySpeed, "km/h");
        a.setConstant(10.0, false);
        QCOMPARE(a.getDisplaySourceString(), QStringLiteral("36.000000"));
        QCOMPARE(a.getDescription(), QStringLiteral("Constant: 36.000000km/h"));
        QCOMPARE(writtenXml(a), QStringLiteral("type=constant value=10 unitType=2 unit=km/h"));
    }

    // Text without a key before a colon is refused with a message and leaves the operand alone.
    // Empty text and an unknown key are accepted silently and make it null.
    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("logsInvalid");
        QTest::addColumn<QString>("typeKey");
        QTest::addColumn<QString>("source");
        // The operand starts as "constant:7".
        QTest::newRow("no colon") << "constant7" << true << "constant"
                                  << "7";
        QTest::newRow("colon first") << ":7" << true << "constant"
                                     << "7";
        QTest::newRow("empty") << "" << false << "null"
                               << "";
        QTest::newRow("unknown type key") << "weird:3" << false << "null"
                                          << "";
        // Here a bad number silently becomes 0, while the XML reader logs an error and makes the
        // operand null.
        QTest::newRow("constant no number") << "constant:x" << false << "constant"
                                            << "0";
        QTest::newRow("constant") << "constant:2.5" << false << "constant"
                                  << "2.5";
        QTest::newRow("channel") << "channel:rpm" << false << "channel"
                                 << "rpm";
        // The type still changes to channel, but the source string stays empty because no channel
        // is bound.
        QTest::newRow("channel unknown") << "channel:nothing" << false << "channel"
                                         << "";
        QTest::newRow("project field") << "projectInfo:wheelDiameter" << false << "projectInfo"
                                       << "wheelDiameter";
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, logsInvalid);
        Argument a;
        // The starting value shows whether refused text left the operand untouched.
        a.setConstant(7, false);
        // The expected message has to be announced before the call, and the test fails if it does
        // not arrive.
        if (logsInvalid)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Invalid source string"));
        a.setFromTypeKeyAndSourceString(text);
        QTEST(a.getTypeKey(), "typeKey");
        QTEST(a.getSourceString(), "source");
    }

    // The last column is what the operand writes after reading, so a row shows both what was taken
    // over and what was dropped.
    void parseXml_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("logsError");
        QTest::addColumn<QString>("written");
        QTest::newRow("constant not a number") << "<argument type='constant' value='x' unitType='2' unit='km/h'/>"
                                               << true << "type=null value= unitType=2 unit=-";
        QTest::newRow("unknown type") << "<argument type='other' value='5'/>" << false
                                      << "type=null value= unitType=0 unit=-";
        QTest::newRow("no attributes") << "<argument/>" << false << "type=null value= unitType=0 unit=-";
        QTest::newRow("unit read for constants, default unit for unknown names")
            << "<argument type='constant' value='3' unitType='2' unit='furlongs'/>" << false
            << QStringLiteral("type=constant value=3 unitType=2 unit=%1").arg(Units::defaultUnit(QuantitySpeed)->name);
        // The quantity 40 is not kept but comes out as -1. The key survives although no channel
        // has it.
        QTest::newRow("unit ignored for channels")
            << "<argument type='channel' value='pending' unitType='40' unit='km/h'/>" << false
            << "type=channel value=pending unitType=-1 unit=-";
        QTest::newRow("project field") << "<argument type='projectInfo' value='wheelDiameter' unitType='15'/>" << false
                                       << "type=projectInfo value=wheelDiameter unitType=15 unit=-";
    }

    void parseXml()
    {
        QFETCH(QString, xml);
        QFETCH(bool, logsError);
        QDomDocument doc;
        Argument a;
        if (logsError)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("error parsing argument"));
        // Reading XML must not announce a change, even though the operand's content is replaced.
        QSignalSpy changed(&a, &Argument::signal_argumentChanged);
        a.parseDomElement(argumentElement(doc, xml));
        QCOMPARE(changed.count(), 0);
        QTEST(writtenXml(a), "written");
    }

    // Checks the fields directly, since a null operand writes no unit and the XML comparison can't
    // show that the unit was kept.
    void constantParseErrorKeepsUnit()
    {
        QDomDocument doc;
        Argument a;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("error parsing argument"));
        a.parseDomElement(argumentElement(doc, "<argument type='constant' value='x' unitType='2' unit='km/h'/>"));
        QCOMPARE(a.quantity, int(QuantitySpeed));
        QCOMPARE(a.unit, Units::getUnit(QuantitySpeed, "km/h"));
    }

    // One operand goes through rename, removal, undo, copy and a change of type. The steps build
    // on each other, so each expected count depends on the steps before it.
    void bindingFollowsTheChannel()
    {
        Argument a;
        a.setChannelSource(rpm.get(), false);
        QCOMPARE(rpm->argumentCount(), 1);
        QCOMPARE(a.getSourceString(), QStringLiteral("rpm"));
        rpm->setValue(1500.0, 1000);
        // Compared with the channel's own value and not with 1500, so the test doesn't depend on
        // how setValue treats its input.
        QCOMPARE(a.getValue(), rpm->getValue());

        QSignalSpy changed(&a, &Argument::signal_argumentChanged);
        rpm->setup->key = "speed";
        emit rpm->setup->signal_setupChanged();
        emit rpm->setup->signal_setupChanged(); // no new key, no new change
        QCOMPARE(changed.count(), 1);
        QCOMPARE(a.key, QStringLiteral("speed"));
        QCOMPARE(a.getSourceString(), QStringLiteral("speed"));
        rpm->setup->key = "rpm";
        emit rpm->setup->signal_setupChanged();
        QCOMPARE(changed.count(), 2);

        // Removing the channel and undoing it binds the operand again.
        rpm->clearArguments();
        QVERIFY(!a.channel);
        QVERIFY(std::isnan(a.getValue()));
        rpm->restoreArguments();
        QCOMPARE(a.channel, rpm.get());
        QCOMPARE(rpm->argumentCount(), 1);

        // A copy keeps the live binding.
        Argument copy(a);
        QCOMPARE(copy.channel, rpm.get());
        QCOMPARE(rpm->argumentCount(), 2);

        // Another kind leaves the channel's list.
        a.setConstant(1, false);
        // Only the copy is left in the list: the count drops from 2 to 1.
        QCOMPARE(rpm->argumentCount(), 1);
        rpm->clearArguments();
        QVERIFY(!copy.channel);
        QCOMPARE(a.type, int(ArgumentConstant));
        // Restoring must not pull back an operand that had already left the channel before
        // clearArguments ran.
        rpm->restoreArguments();
        QVERIFY(!a.channel);
        copy.setNull(false);
        QCOMPARE(rpm->argumentCount(), 0);
    }

    void pendingKeyIsKeptUntilTheChannelExists()
    {
        QDomDocument doc;
        Argument a;
        a.parseDomElement(argumentElement(doc, "<argument type='channel' value='later'/>"));
        QTest::ignoreMessage(QtCriticalMsg, "Channel with key 'later' is invalid for argument");
        a.setChannelByKey();
        QVERIFY(!a.channel);
        QVERIFY(std::isnan(a.getValue()));
        // The unresolved key is still written, so saving before the channel exists does not lose
        // it.
        QCOMPARE(writtenXml(a), QStringLiteral("type=channel value=later unitType=0 unit=-"));

        auto later = liveChannel("later");
        UserChannelTable_t table;
        RunChannel* raw = later.get();
        table.channelByKey.set([raw](const QString& key) { return key == "later" ? raw : nullptr; });
        // The new channel goes into a different table than rpm, so the lookup has to search more
        // than the input channels.
        const UserChannelTable_t saved = std::exchange(Channels::userChannelTable(UserChannelKind::CanInputs), table);
        a.setChannelByKey();
        // Put back before the comparisons, since a failing one would leave the test with the table
        // still replaced.
        Channels::userChannelTable(UserChannelKind::CanInputs) = saved;
        QCOMPARE(a.channel, raw);
        // Once bound, the operand drops the pending key and takes its source string from the
        // channel.
        QVERIFY(a.channelKey.isEmpty());
        QCOMPARE(a.getSourceString(), QStringLiteral("later"));
        // The channel was declared after the operand and is destroyed first, so the operand lets
        // go of it here.
        a.setNull(false);
    }

    // An operand read from a file that was never bound live has no channel to copy.
    void copyOfUnresolvedOperand()
    {
        QDomDocument doc;
        Argument a;
        a.parseDomElement(argumentElement(doc, "<argument type='channel' value='rpm'/>"));
        // Copying does not look the key up: rpm is in the table, yet the copy has no channel.
        Argument copy(a);
        QCOMPARE(copy.type, int(ArgumentChannel));
        QVERIFY(!copy.channel);
        QCOMPARE(copy.getSourceString(), QString());
    }

    // The value is fetched through the hook on each read, so changing the hook changes the result
    // without touching the operand. Text is converted to a number: "0.65" gives 0.65 and "n/a"
    // gives 0.
    void projectInfo()
    {
        Argument a;
        a.setProjectInfo(RunFieldCatalogue::projectFieldIdByKey("wheelDiameter"), false);
        QCOMPARE(a.getValue(), 0.0); // no active project
        const auto previous = projectHooks.activeProjectData.set(
            [](int) -> std::optional<QVariant> { return QVariant(QStringLiteral("0.65")); });
        QCOMPARE(a.getValue(), 0.65);
        projectHooks.activeProjectData.set([](int) -> std::optional<QVariant> { return QVariant("n/a"); });
        QCOMPARE(a.getValue(), 0.0);
        projectHooks.activeProjectData.set(previous);
        QCOMPARE(a.getDescription(), QStringLiteral("Project: wheelDiameter"));
        // A field id of -1 means no field.
        a.setProjectInfo(-1, false);
        QCOMPARE(a.getSourceString(), QString());
        QCOMPARE(a.getDescription(), QStringLiteral("Project: invalid"));
    }

    void samplesOfARunChannel()
    {
        // Three samples make 0 to 2 the valid indexes; 3 and -1 must give NaN and not the nearest
        // sample.
        VectorChannel zeros(10.0, QStringLiteral("rpm"), QStringLiteral("rpm"), QuantityUnitless, 3, nullptr);
        Argument a;
        a.setRunChannel(&zeros);
        QCOMPARE(a.getValueS(0), 0.0);
        QCOMPARE(a.getValueS(2), 0.0);
        QVERIFY(std::isnan(a.getValueS(3)));
        QVERIFY(std::isnan(a.getValueS(-1)));
        // After preparing for a null run, index 0 has no value either, although it read 0.0
        // before.
        a.prepareForRun(nullptr);
        QVERIFY(std::isnan(a.getValueS(0)));
    }

    void factoryMakesRealOperands()
    {
        FunctionsModule::install();
        std::unique_ptr<AbstractArgument> gate(AbstractArgument::create(nullptr));
        QVERIFY(qobject_cast<Argument*>(gate.get()));
        // The method has to be known to the meta-object, so that code holding just the abstract
        // type can invoke it by name.
        QVERIFY(gate->metaObject()->indexOfMethod("setChannelByKey()") >= 0);
        AbstractArgument::factory().reset();
    }
};

VARNIX_TEST_MAIN(TestArgument)
#include "tst_argument.moc"
