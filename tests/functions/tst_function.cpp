/*
 * Tests Function as a definition that is written to and read from XML, as a calculation with state
 * that is reset, and as a trigger for shell commands that need approval. The XML tests go through
 * the helpers below, which either write a Function and read it back or parse a literal snippet.
 * The shell tests run against a launcher that records commands instead of starting them. One
 * temporary home serves the whole suite, so settings and approvals carry over from test to test,
 * and the shell tests therefore use different command texts.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "functions/Function.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Tools.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const double kFunctionNaN = std::numeric_limits<double>::quiet_NaN();

// The caller supplies the document because the returned element is a handle into its tree, not a
// copy.
QDomElement writtenFunction(QDomDocument& doc, const Function& function)
{
    QDomElement element = doc.createElement(QStringLiteral("function"));
    doc.appendChild(element);
    function.writeDomElement(element);
    return element;
}

// Reads an element the way the function list does: name first, then the rest.
std::unique_ptr<Function> readFunction(const QDomElement& element)
{
    auto function = std::make_unique<Function>();
    function->setName(element.attribute(QStringLiteral("name")));
    function->parseDomElement(element, false);
    return function;
}

std::unique_ptr<Function> readFunctionXml(const QString& xml)
{
    QDomDocument doc;
    // Depending on the Qt release, setContent() returns a bool or a result object that converts to
    // bool only explicitly; the cast compiles with both.
    [[maybe_unused]] const bool parsed = bool(doc.setContent(xml));
    return readFunction(doc.documentElement());
}

} // namespace

class TestFunction : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // One entry per recorded start, in the form program|argument|argument. It is shared by all
    // tests, so those that inspect it clear it first.
    QStringList launched;
    ShellLauncher previousLauncher;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        // The replacement reports success without starting a process. It captures this, so
        // cleanupTestCase() has to put the previous launcher back before the test object goes
        // away.
        previousLauncher = setShellLauncher([this](const QString& program, const QStringList& arguments) {
            launched.append(program + QLatin1Char('|') + arguments.join(QLatin1Char('|')));
            return true;
        });
    }

    void cleanupTestCase() { setShellLauncher(previousLauncher); }

    void newFunction()
    {
        Function f;
        QCOMPARE(f.operatorId, 0);
        QCOMPARE(f.arguments.size(), 5);
        for (Argument* a : f.arguments)
            QVERIFY(a->isNull());
        // NaN marks state that has no earlier sample yet; zero would be a valid reading.
        QVERIFY(std::isnan(f.previousInput) && std::isnan(f.integral) && std::isnan(f.previousPv));
        QCOMPARE(f.getFormulaText(), QString());
        QVERIFY(f.shellScript.isEmpty());
        QVERIFY(!f.editorDialog());
        QVERIFY(!f.equationHasError(false));
        f.setName(QStringLiteral("boost"));
        // The setup key is the name with the prefix "F_", while name() returns it without the
        // prefix.
        QCOMPARE(f.setup->key, QStringLiteral("F_boost"));
        QCOMPARE(f.name(), QStringLiteral("boost"));
    }

    void roundTripOfAnAddition()
    {
        Function f;
        f.setName(QStringLiteral("sum"));
        f.setOperatorByKey(QStringLiteral("+"));
        f.equation = QStringLiteral("A+B");
        // Quotes and the redirection sign have to survive XML escaping in both directions.
        f.shellScript = QStringLiteral("echo 'hi there' > /tmp/x");
        f.manufacturerLock = true;
        f.arguments[0]->setFromTypeKeyAndSourceString(QStringLiteral("channel:rpm"));
        f.arguments[1]->setConstant(2.5, false);
        f.arguments[2]->setConstant(3, false);
        // The sum uses only A and B, yet all five operands are stored, so C, D and E have to come
        // back as well.
        f.arguments[3]->setProjectInfo(53, false);
        f.arguments[4]->setConstant(-1, false);
        f.setup->unitType = QuantitySpeed;
        f.setup->filter = 0.25;
        // Map data set under an operator that isn't a map is left out of the XML, so the bins are
        // expected to be empty after reading.
        f.map2d.axes[Map2D::AxisX].bins = {1, 2};

        QDomDocument doc;
        const QDomElement element = writtenFunction(doc, f);
        QVERIFY(element.firstChildElement(QStringLiteral("map1d")).isNull());
        QVERIFY(element.firstChildElement(QStringLiteral("map2d")).isNull());
        QCOMPARE(element.attribute(QStringLiteral("manufacturerLock")), QStringLiteral("1"));
        QCOMPARE(element.elementsByTagName(QStringLiteral("argument")).size(), 5);

        const auto back = readFunction(element);
        QCOMPARE(back->name(), QStringLiteral("sum"));
        QCOMPARE(back->operatorId, 2);
        QCOMPARE(back->equation, f.equation);
        QCOMPARE(back->shellScript, f.shellScript);
        QVERIFY(back->manufacturerLock);
        for (int i = 0; i < Function::OperandCount; ++i) {
            QCOMPARE(back->arguments[i]->getTypeKey(), f.arguments[i]->getTypeKey());
            QCOMPARE(back->arguments[i]->getValueS(0), f.arguments[i]->getValueS(0));
        }
        QCOMPARE(back->arguments[0]->channelKey, QString()); // "rpm" named no live channel
        QCOMPARE(back->setup->unitType, QuantitySpeed);
        QCOMPARE(back->setup->filter, 0.25);
        QVERIFY(back->map2d.axes[Map2D::AxisX].bins.isEmpty());
    }

    void formulaText()
    {
        Function f;
        f.setOperator(2);
        f.arguments[0]->setConstant(1, false);
        f.arguments[1]->setConstant(2, false);
        // The operator form shows just the operands it uses, with six decimals and a trailing
        // space. Operator 30 below shows the free equation instead, then all five operands, with
        // unset ones as 0, and the shell command after a dollar sign.
        QCOMPARE(f.getFormulaText(), QStringLiteral("= (Constant: 1.000000) + (Constant: 2.000000) "));
        f.setOperator(30);
        f.equation = QStringLiteral("A*2");
        f.shellScript = QStringLiteral("true");
        QCOMPARE(f.getFormulaText(),
                 QStringLiteral("A*2, A (Constant: 1.000000) B (Constant: 2.000000) C (0) D (0) "
                                "E (0) $ true"));
    }

    // Valid ids run from 0 to 4, one per operand. The text and missing cases matter because a
    // plain toInt() turns both into 0, which would silently overwrite operand A.
    void argumentIds_data()
    {
        QTest::addColumn<QString>("idAttribute");
        QTest::addColumn<bool>("read");
        QTest::newRow("0") << "id='0'" << true;
        QTest::newRow("4") << "id='4'" << true;
        QTest::newRow("7") << "id='7'" << false;
        QTest::newRow("-1") << "id='-1'" << false;
        QTest::newRow("x") << "id='x'" << false;
        QTest::newRow("missing") << "" << false;
    }

    void argumentIds()
    {
        QFETCH(QString, idAttribute);
        const auto f = readFunctionXml(
            QStringLiteral("<function name='n' operator='='><argument %1 type='constant' value='9'/></function>")
                .arg(idAttribute));
        // Unset operands aren't constants, so the count is 1 when the element was accepted and 0
        // when its id was rejected.
        int constants = 0;
        for (Argument* a : f->arguments)
            constants += a->type == ArgumentConstant ? 1 : 0;
        QTEST(constants == 1, "read");
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("operatorId");
        QTest::addColumn<bool>("locked");
        // A lock value of 2 still locks, while 0, an empty value and text don't. An unknown or
        // absent operator gives id 0.
        QTest::newRow("lock 2") << "operator='min' manufacturerLock='2'" << 19 << true;
        QTest::newRow("lock 0") << "operator='max' manufacturerLock='0'" << 20 << false;
        QTest::newRow("lock empty") << "manufacturerLock=''" << 0 << false;
        QTest::newRow("lock text") << "operator='nothing' manufacturerLock='yes'" << 0 << false;
    }

    void attributes()
    {
        QFETCH(QString, attributes);
        const auto f = readFunctionXml(QStringLiteral("<function name='n' %1/>").arg(attributes));
        QTEST(f->operatorId, "operatorId");
        QTEST(f->manufacturerLock, "locked");
    }

    void mapsOnlyForTheirOperator_data()
    {
        QTest::addColumn<QString>("operatorKey");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("cells");
        QTest::newRow("map1D") << "map1D" << 2 << 0;
        QTest::newRow("map2D") << "map2D" << 0 << 2;
        QTest::newRow("+") << "+" << 0 << 0;
    }

    void mapsOnlyForTheirOperator()
    {
        QFETCH(QString, operatorKey);
        // The snippet carries both maps whatever the operator, so the row decides which one is
        // read: two points for the 1D map, or one bin by two bins, which makes two cells, for the
        // 2D map. The argument stands after the maps on purpose, as a reader going in document
        // order wouldn't know operand A's quantity when it resolves "km/h".
        const auto f = readFunctionXml(
            QStringLiteral("<function name='m' operator='%1'>"
                           "<map1d vector='0,1 2,3 '><axis_1 unit='km/h'/></map1d>"
                           "<map2d vector='5 6 '><axis_0 bins='0 '/><axis_1 bins='0 1 ' unit='km/h'/></map2d>"
                           "<argument id='0' type='constant' value='1' unitType='2'/>"
                           "<variableSetup/></function>")
                .arg(operatorKey));
        QTEST(int(f->map1d.points.size()), "points");
        QTEST(int(f->map2d.values.size()), "cells");
        // The maps are read after the operands, so operand A's quantity picks the unit.
        if (f->operatorId == Function::OperatorMap1D)
            QCOMPARE(f->map1d.axes[Map1D::AxisInput].unit, Units::getUnit(QuantitySpeed, "km/h"));
        if (f->operatorId == Function::OperatorMap2D)
            QCOMPARE(f->map2d.axes[Map2D::AxisX].unit, Units::getUnit(QuantitySpeed, "km/h"));
    }

    void map2dRoundTripAndCopy()
    {
        Function f;
        f.setName("m2");
        f.setOperator(Function::OperatorMap2D);
        f.map2d.axes[Map2D::AxisX].bins = {0, 10};
        f.map2d.axes[Map2D::AxisY].bins = {0, 100};
        f.map2d.values = {1, 2, 3, 4};
        f.map2d.invertY = true;
        QDomDocument doc;
        const auto back = readFunction(writtenFunction(doc, f));
        QCOMPARE(back->map2d.values, f.map2d.values);
        QVERIFY(back->map2d.invertY);
        // The point is halfway along both axes, so each cell weighs a quarter: (1 + 2 + 3 + 4) / 4
        // = 2.5. Inverting y doesn't change this result, which is why invertY is checked
        // separately. The lookup has to be ready straight after reading, and again after copying.
        QCOMPARE(back->map2d.lookup.valueAt(5, 50), 2.5);
        Function copy(*back);
        QVERIFY(copy.map2d.invertY);
        QCOMPARE(copy.operatorId, Function::OperatorMap2D);
        QCOMPARE(copy.map2d.lookup.valueAt(5, 50), 2.5);
        QCOMPARE(copy.name(), QStringLiteral("m2"));
    }

    void setOperatorResetsState()
    {
        Function f;
        f.previousInput = 5;
        f.slot_setData(7.0, 1000);
        // Operator 24 depends on earlier samples, so selecting it clears the remembered input and
        // replaces the live value 7 with 0.
        f.setOperator(24);
        QCOMPARE(f.operatorId, 24);
        QCOMPARE(f.getValue(), 0.0);
        QVERIFY(std::isnan(f.previousInput));
        f.previousInput = 5;
        f.setOperator(4); // stateless: keeps the state
        QCOMPARE(f.previousInput, 5.0);
        // The expected message has to be registered before the call that logs it, and the test
        // fails if it doesn't arrive. An id out of range falls back to operator 0 and leaves the
        // remembered input alone.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("invalid function operator 40"));
        f.setOperator(40);
        QCOMPARE(f.operatorId, 0);
        QCOMPARE(f.previousInput, 5.0);
    }

    void prepareForRunStartsClean()
    {
        Function f;
        f.setOperator(25);
        // Each field gets a value different from its reset value, so a field that prepareForRun()
        // misses shows up. The previous output is the exception to the NaN rule: it takes over the
        // live value, which is 0 here.
        f.previousInput = 3;
        f.previousPv = 4;
        f.integral = 5;
        f.runSinceMs = 99;
        f.runSampleTimeMs = 77;
        f.prepareForRun(nullptr);
        QVERIFY(std::isnan(f.previousInput) && std::isnan(f.previousPv) && std::isnan(f.integral));
        QCOMPARE(f.runSinceMs, 0);
        QCOMPARE(f.runSampleTimeMs, 0);
        QCOMPARE(f.previousOutput, 0.0); // the live value set by setOperator
    }

    void shellTransitions_data()
    {
        QTest::addColumn<QList<double>>("results");
        QTest::addColumn<int>("starts");
        // A start needs a previous value of exactly 0 and a new value that isn't 0. In this row
        // that happens at the second and fifth results. The first result follows NaN and so starts
        // nothing.
        QTest::newRow("0 1 1 0 1") << QList<double>{0, 1, 1, 0, 1} << 2;
        QTest::newRow("NaN 1") << QList<double>{kFunctionNaN, 1} << 0;
        // NaN compares unequal to 0, so going from 0 to NaN counts as a start, whereas going from
        // NaN to 1 doesn't.
        QTest::newRow("0 NaN") << QList<double>{0, kFunctionNaN} << 1;
        QTest::newRow("0 -1 0 0.5") << QList<double>{0, -1, 0, 0.5} << 2;
    }

    void shellTransitions()
    {
        QFETCH(QList<double>, results);
        Function f;
        f.setName("shell");
        f.shellScript = QStringLiteral("logger \"started\"; touch /tmp/never");
        // Without this approval the launcher would not be called and every row would count 0
        // starts.
        ShellCommandApprovals::approve(f.shellScript);
        launched.clear();
        double previous = kFunctionNaN; // a new channel has no value yet
        for (double v : results) {
            f.runShellCommandOnTransition(previous, v);
            previous = v;
        }
        QTEST(int(launched.size()), "starts");
        // The script contains quotes, spaces and a semicolon; it has to reach bash unsplit as the
        // single argument after -c.
        for (const QString& line : launched) // the command is one argument
            QCOMPARE(line, QStringLiteral("/bin/bash|-c|") + f.shellScript);
    }

    void unapprovedCommandNeverRuns()
    {
        Function f;
        f.setName("imported");
        f.shellScript = QStringLiteral("rm -rf \"$HOME/unapproved\"");
        launched.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not approved"));
        // A refused command returns false and sets shellCommandRefused, and the launcher isn't
        // reached even though 0 to 1 is a starting transition.
        QVERIFY(!f.runShellCommandOnTransition(0, 1));
        QVERIFY(!f.runShellCommandOnTransition(0, 1)); // logged once only
        QVERIFY(f.shellCommandRefused);
        QVERIFY(launched.isEmpty());
        // Reading a definition approves nothing.
        QDomDocument doc;
        const auto back = readFunction(writtenFunction(doc, f));
        QVERIFY(!ShellCommandApprovals::isApproved(back->shellScript));
        // Approval belongs to the command text, not to the Function object, so approving the text
        // of f also lets the copy read from XML run it.
        ShellCommandApprovals::approve(f.shellScript);
        QVERIFY(ShellCommandApprovals::isApproved(back->shellScript));
        QVERIFY(back->runShellCommandOnTransition(0, 1));
        // Digests only: the settings file never holds the command text.
        MySettings::instance().sync();
        // The settings are synced first so that the file on disk already includes the approval.
        // The word searched for is part of the command's path.
        QFile ini(MySettings::instance().settingsFilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("unapproved"));
    }

    void migrationApprovesTheUsersOwnFileOnce()
    {
        const QString path = home->path() + QStringLiteral("/functions.xml");
        auto writeFile = [&path](const QString& command) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(
                QStringLiteral("<functions><function name='a' shellScript='%1'/><function name='b'/></functions>")
                    .arg(command)
                    .toUtf8());
        };
        writeFile(QStringLiteral("echo first"));
        // The result is the number of commands approved: function a has one and function b has
        // none, which gives 1.
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 1);
        QVERIFY(ShellCommandApprovals::isApproved(QStringLiteral("echo first")));
        writeFile(QStringLiteral("echo second"));
        // The take-over happens once per table, so a command that appears in the file later isn't
        // approved by calling it again.
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo second")));
        QVERIFY(!ShellCommandApprovals::isApproved(QString()));

        // A settings file recreated from nothing (unreadable, backed up, started anew)
        // approves no command of the table: the take-over is marked beside the table.
        QVERIFY(QFileInfo::exists(ShellCommandApprovals::migrationMarkerPath(path)));
        const QString ini = MySettings::instance().settingsFilePath();
        // The instance is dropped together with its file, as approvals could otherwise still be
        // answered from memory. After that the earlier approval is gone, and the marker keeps
        // migrateOnce() from granting it again.
        MySettings::destroyInstance();
        QVERIFY(QFile::remove(ini));
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo first")));
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo second")));
    }

    // A build that kept the flag in the settings file ran the take-over already.
    void migrationFlagOfEarlierBuildsCounts()
    {
        const QString path = home->path() + QStringLiteral("/legacy-functions.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<functions><function name='a' shellScript='echo planted'/></functions>");
        // Closing flushes the text to disk, so that migrateOnce() sees the complete table.
        file.close();
        MySettings::instance().setValue(QStringLiteral("functions/shellCommandsMigrated"), true);
        // The flag alone is enough to skip the take-over, and this call also writes the marker.
        // With the flag removed below, the marker by itself has to give the same answer.
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo planted")));
        QVERIFY(QFileInfo::exists(ShellCommandApprovals::migrationMarkerPath(path)));
        MySettings::instance().remove(QStringLiteral("functions/shellCommandsMigrated"));
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo planted")));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output is included here, after the full
// class definition.
VARNIX_TEST_MAIN(TestFunction)
#include "tst_function.moc"
