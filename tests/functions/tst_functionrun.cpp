/*
 * Checks that Argument and Function objects, once prepared for a loaded run, give back that run's
 * recorded samples and stored project values. initTestCase writes a roller pull to a temporary
 * file, loads and recalculates it, and picks one recorded channel that the tests share through
 * speed and speedKey. The operands are filled from an XML element, then prepared for the run, and
 * only then read by sample index.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "functions/Argument.h"
#include "functions/Function.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// An operand read from its XML form, as a run's function list reads it.
void fnRunReadOperand(Argument& operand, const QString& type, const QString& value)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    element.setAttribute(QStringLiteral("type"), type);
    element.setAttribute(QStringLiteral("value"), value);
    operand.parseDomElement(element);
}

} // namespace

// Operands and functions prepared for a recorded run: what they read of it.
class TestFunctionRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the run goes before the schema, and the directory
    // holding its file goes after both.
    std::unique_ptr<RecalcTestSchema> schema;
    std::unique_ptr<RunData> run;
    // Not owned here: it is one of the channels handed out by run, so it must not be used once run
    // is reset or replaced.
    VectorChannel* speed = nullptr;
    QString speedKey;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        // Set before the run is loaded and recalculated. At 20 samples a second the spacing is 50
        // ms, which fits the j * 50 passed to evaluateOverRun below.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 20);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
        spec.projectFields = {{"wheelDiameter", 0.625}};
        run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("pull.h5")), spec);
        QVERIFY(run);
        QCOMPARE(run->recalculate(false), 0);
        QVERIFY(run->getSampleCount() > 10);
        // A recorded channel operands find by its live key.
        for (VectorChannel* vector : run->getVectorChannels()) {
            const QString key = VectorChannel::sourceKeyOf(vector->setup);
            if (key.isEmpty() || run->findVectorChannelForArgument(key) != vector)
                continue;
            const QList<double>& raw = vector->getRawValues();
            // A full-length channel lets a sample number serve directly as an index, and differing
            // ends keep a flat channel from hiding a wrong index.
            if (raw.size() == run->getSampleCount() && raw.last() != raw.first()) {
                speed = vector;
                speedKey = key;
                break;
            }
        }
        // When this fails, Qt Test skips the test functions, so they can use speed without a null
        // check.
        QVERIFY(speed);
    }

    void channelOperandReadsTheRunChannel()
    {
        Argument operand;
        fnRunReadOperand(operand, QStringLiteral("channel"), speedKey);
        operand.prepareForRun(run.get());
        QCOMPARE(operand.runChannel, speed);
        const QList<double>& raw = speed->getRawValues();
        // The first, an inner and the last sample; the two indexes just outside must give NaN
        // instead of the nearest sample.
        for (int i : {0, 5, int(raw.size()) - 1})
            QCOMPARE(operand.getValueS(i), raw.at(i));
        QVERIFY(std::isnan(operand.getValueS(int(raw.size()))));
        QVERIFY(std::isnan(operand.getValueS(-1)));
    }

    void missingChannelReadsNaN()
    {
        Argument operand;
        fnRunReadOperand(operand, QStringLiteral("channel"), QStringLiteral("no_such_channel"));
        operand.prepareForRun(run.get());
        QVERIFY(!operand.runChannel);
        QVERIFY(std::isnan(operand.getValueS(0)));
    }

    void projectOperandReadsTheRunsValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("stored") << "wheelDiameter" << 0.625;
        // A project field the run does not hold reads as 0, unlike a missing channel, which reads
        // as NaN.
        QTest::newRow("not stored") << "mass" << 0.0;
    }

    void projectOperandReadsTheRunsValue()
    {
        QFETCH(QString, field);
        QFETCH(double, expected);
        Argument operand;
        fnRunReadOperand(operand, QStringLiteral("projectInfo"), field);
        operand.prepareForRun(run.get());
        QCOMPARE(operand.getValueS(0), expected);
        QCOMPARE(operand.getValueS(7), expected);
    }

    void functionOverTheRun()
    {
        Function f;
        f.setOperatorByKey(QStringLiteral("+"));
        fnRunReadOperand(*f.arguments[0], QStringLiteral("channel"), speedKey);
        fnRunReadOperand(*f.arguments[1], QStringLiteral("projectInfo"), QStringLiteral("wheelDiameter"));
        f.prepareForRun(run.get());
        const QList<double>& raw = speed->getRawValues();
        // Sample 3, for example, is evaluated at time 150 and must give raw.at(3) + 0.625.
        for (int j = 1; j < raw.size(); ++j)
            QCOMPARE(f.evaluateOverRun(j * 50, j), raw.at(j) + 0.625);
    }

    void secondPassGivesTheSameResult()
    {
        // A stateful operator over the same run twice: each pass starts afresh.
        Function f;
        f.setOperatorByKey(QStringLiteral("differentiate"));
        fnRunReadOperand(*f.arguments[0], QStringLiteral("channel"), speedKey);
        QList<double> passes[2];
        for (QList<double>& pass : passes) {
            // Preparing inside the loop is what resets the operator. Without a reset, the second
            // pass would start with a slope from the first pass's last sample instead of NaN.
            f.prepareForRun(run.get());
            for (int j = 1; j < run->getSampleCount(); ++j)
                pass.append(f.evaluateOverRun(j * 50, j));
        }
        // The first sample has no predecessor to differ from. The NaNs are checked here and then
        // removed, because NaN is unequal to itself under == and would fail the list comparison.
        QVERIFY(std::isnan(passes[0].first()) && std::isnan(passes[1].first()));
        passes[0].removeFirst();
        passes[1].removeFirst();
        QCOMPARE(passes[1], passes[0]);
    }
};

VARNIX_TEST_MAIN(TestFunctionRun)
#include "tst_functionrun.moc"
