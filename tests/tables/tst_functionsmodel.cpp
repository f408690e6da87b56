/*
 * Tests the functions table model in its two uses: the live list, evaluated cycle by cycle, and
 * the list stored in a run file, evaluated sample by sample. Lists are built as XML text by small
 * helpers and loaded either directly or through a written run file. In both uses functions are
 * evaluated in list order, so one that reads a later one sees its previous value. The remaining
 * tests cover table display, import from a server and the approval of shell commands. Many tests
 * share the global list and the channel registry, so cleanup empties the list after each.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "functions/Argument.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tables/FunctionsModel.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Operands are given as "type:value" and split at the first colon, so "channel:F_F2" becomes type
// channel with value F_F2. The operator and the script are escaped, but the name and the operand
// texts go in as they are and must not contain XML special characters. The last arg call fills all
// its places in one pass, so a percent sign with a digit in a script is not replaced.
QString fnXml(const QString& name, const QString& op, const QString& a, const QString& b = QStringLiteral("null:0"),
              const QString& script = QString())
{
    auto argument = [](int id, const QString& text) {
        const int colon = int(text.indexOf(QLatin1Char(':')));
        return QStringLiteral("<argument id=\"%1\" type=\"%2\" value=\"%3\" unitType=\"0\"/>")
            .arg(id)
            .arg(text.left(colon), text.mid(colon + 1));
    };
    return QStringLiteral("<function name=\"%1\" operator=\"%2\" equation=\"\" shellScript=\"%3\" "
                          "manufacturerLock=\"0\">%4%5</function>")
        .arg(name, op.toHtmlEscaped(), script.toHtmlEscaped(), argument(0, a), argument(1, b));
}

QString listXml(const QStringList& functions)
{
    return QStringLiteral("<functions>") + functions.join(QString()) + QStringLiteral("</functions>");
}

const QList<double>& fnRunValues(const RunData& run, int index)
{
    // The empty list is static because the function returns a reference. A missing vector thus
    // reads as an empty one, so callers check the size before they index, or ask for the vector
    // itself when the difference matters.
    static const QList<double> none;
    VectorChannel* vector = run.getVectorChannel(FunctionsModel::RunFamily, index);
    return vector ? vector->getRawValues() : none;
}

// Must be called before the run is recalculated, as the sample times are laid out then.
void fnSetSampleRate(int rate)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), rate);
}

} // namespace

class TestFunctionsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;
    // Gives each run file a name of its own within the shared directory: fn1.h5, fn2.h5 and so on.
    int runCounter = 0;
    std::unique_ptr<RecalcTestSchema> schema;

    // Stores the list text inside a new run file, loads that file and recalculates it, so the
    // functions take the same path as those of a recorded run. The result is null if loading fails
    // or recalculation returns anything but 0, and callers must check it first.
    std::unique_ptr<RunData> recalculatedRun(const QString& functionsText, double seconds)
    {
        RecalcRunSpec_t spec;
        spec.runLength = seconds;
        spec.extra
            = [functionsText](RunFileFixture& f) { f.writeText("/files", "functionsSetup", functionsText.toUtf8()); };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("fn%1.h5").arg(++runCounter)), spec);
        if (run && run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the settings are first used below, or they would
        // be opened in the real one. The device code and the channels are set up before the
        // functions model is installed.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        FunctionsModel::install();
    }

    // QtTest runs this after every test and every data row. Several tests load functions named F1
    // and F2, and leftovers would collide with them by name. Asking globalExists first keeps the
    // cleanup from bringing the list into being.
    void cleanup()
    {
        if (FunctionsModel::globalExists()) {
            FunctionsModel& list = FunctionsModel::global();
            // Not through the delete step: it would ask about functions still in use.
            list.undoStack.clear();
            // The items are deleted without any model signals, which is acceptable because no view
            // is attached to the list in these tests.
            qDeleteAll(list.items);
            list.items.clear();
        }
    }

    void catalogueAndColumns()
    {
        FunctionsModel list(true);
        // Operators are identified elsewhere by their position in this catalogue, for example 2
        // for "+" and 32 for "map2D", so the positions checked here must not shift.
        QCOMPARE(list.operators.size(), 33);
        QCOMPARE(list.operators.at(2).key, QStringLiteral("+"));
        QCOMPARE(list.operators.at(2).operandLabels, (QStringList{"=", "+"}));
        QCOMPARE(list.operators.at(2).operandQuantities, (QList<int>{-1, -3}));
        QCOMPARE(list.operators.at(26).description, QStringLiteral("PID controller bipolar (-1.0\u00f71.0)"));
        QCOMPARE(list.operators.at(26).resultQuantity, 10);
        QCOMPARE(list.operators.at(0).operandLabels, QStringList());
        QCOMPARE(list.operatorFromKey(QStringLiteral("map2D")), 32);
        QCOMPARE(list.operatorFromKey(QStringLiteral("NANto0")), 29);
        // An unknown key falls back to index 0, for operators and argument types alike, while a
        // type index past the end gives the text "unknown".
        QCOMPARE(list.operatorFromKey(QStringLiteral("nope")), 0);
        QCOMPARE(list.argumentTypeKey(3), QStringLiteral("projectInfo"));
        QCOMPARE(list.argumentTypeKey(4), QStringLiteral("unknown"));
        QCOMPARE(list.argumentTypeFromKey(QStringLiteral("channel")), 2);
        QCOMPARE(list.argumentTypeFromKey(QStringLiteral("x")), 0);
        QCOMPARE(list.columnCount(), 3);
        QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(list.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Description"));
        QCOMPARE(list.fileName(), QStringLiteral("functions.xml"));
        QCOMPARE(list.rootTag(), QStringLiteral("functions"));
        QCOMPARE(list.itemTag(), QStringLiteral("function"));
    }

    void serverAddresses()
    {
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(),
                                        QStringLiteral("https://example.invalid/"));
        FunctionsModel list(true);
        QCOMPARE(list.listUrl(), QStringLiteral("https://example.invalid/varnix/functions/?list=all"));
        QCOMPARE(list.filesUrl(), QStringLiteral("https://example.invalid/varnix/functions/files/"));
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
    }

    void rows()
    {
        FunctionsModel list(false);
        // fnXml always writes the lock as 0, so the attribute is replaced in the finished text to
        // obtain one locked row.
        QString locked = fnXml(QStringLiteral("Locked"), QStringLiteral("+"), QStringLiteral("constant:1"),
                               QStringLiteral("constant:2"));
        locked.replace(QStringLiteral("manufacturerLock=\"0\""), QStringLiteral("manufacturerLock=\"1\""));
        list.loadFromXml(
            listXml({locked, fnXml(QStringLiteral("Plain"), QStringLiteral("="), QStringLiteral("constant:3"))}),
            false);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.data(list.index(0, 0)).toString(), QStringLiteral("Locked"));
        QCOMPARE(list.data(list.index(0, 2)).toString(), list.items.at(0)->getFormulaText());
        QVERIFY(list.data(list.index(0, 2)).toString().startsWith(QStringLiteral("= (Constant: 1")));
        // Evaluation gives 1 + 2 = 3 for the first row, so its value text must begin with 3. The
        // unit after it is left to the function's own text.
        list.evaluateFunctionsAt(1000);
        QCOMPARE(list.data(list.index(0, 1)).toString(), list.items.at(0)->getValueTextWithUnit());
        QVERIFY(list.data(list.index(0, 1)).toString().startsWith(QLatin1Char('3')));
        QCOMPARE(list.data(list.index(0, 0), Qt::BackgroundRole).value<QColor>(), AppColors::blueCellBackground);
        QVERIFY(!list.data(list.index(1, 0), Qt::BackgroundRole).isValid());
        // Row 2 and column 3 are each one past the end. Together with the null index and a role
        // that is not provided, they must give an empty variant and not reach into the items.
        QVERIFY(!list.data(list.index(2, 0)).isValid());
        QVERIFY(!list.data(list.index(0, 3)).isValid());
        QVERIFY(!list.data(QModelIndex()).isValid());
        QVERIFY(!list.data(list.index(0, 0), Qt::DecorationRole).isValid());
    }

    void unapprovedCommandHasToolTip()
    {
        FunctionsModel list(false);
        // The approval is given for the command text and not for a function, and before any
        // function with that command exists. Row B is therefore accepted as soon as it is loaded.
        ShellCommandApprovals::approve(QStringLiteral("echo approved"));
        list.loadFromXml(listXml({fnXml(QStringLiteral("A"), QStringLiteral("="), QStringLiteral("constant:1"),
                                        QStringLiteral("null:0"), QStringLiteral("echo foreign")),
                                  fnXml(QStringLiteral("B"), QStringLiteral("="), QStringLiteral("constant:1"),
                                        QStringLiteral("null:0"), QStringLiteral("echo approved")),
                                  fnXml(QStringLiteral("C"), QStringLiteral("="), QStringLiteral("constant:1"))}),
                         false);
        QVERIFY(list.data(list.index(0, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("will not run")));
        QVERIFY(!list.data(list.index(1, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!list.data(list.index(2, 2), Qt::ToolTipRole).isValid());
        // The description stays the formula text.
        QVERIFY(list.data(list.index(0, 2)).toString().endsWith(QStringLiteral("$ echo foreign")));
    }

    void liveCycleInListOrder_data()
    {
        QTest::addColumn<bool>("readerFirst");
        QTest::newRow("reader before source") << true;
        QTest::newRow("source before reader") << false;
    }

    void liveCycleInListOrder()
    {
        QFETCH(bool, readerFirst);
        FunctionsModel& list = FunctionsModel::global();
        const QString reader = fnXml(QStringLiteral("F1"), QStringLiteral("+"), QStringLiteral("channel:F_F2"),
                                     QStringLiteral("constant:1"));
        const QString source = fnXml(QStringLiteral("F2"), QStringLiteral("="), QStringLiteral("constant:5"));
        list.loadFromXml(listXml(readerFirst ? QStringList{reader, source} : QStringList{source, reader}), false);
        QCOMPARE(list.rowCount(), 2);
        Function* f1 = list.channelByName(QStringLiteral("F_F1"));
        Function* f2 = list.channelByName(QStringLiteral("F_F2"));
        QVERIFY(f1 && f2);
        // Loading bound the operand through the registry.
        QCOMPARE(f1->arguments[0]->channel, static_cast<RunChannel*>(f2));
        QCOMPARE(channels.getChannelByKey(QStringLiteral("F_F2")), static_cast<RunChannel*>(f2));

        // While this flag is set a cycle must leave the values alone, so F2 is still NaN
        // afterwards although its operand is a constant.
        list.itemsChanging = true;
        list.evaluateFunctionsAt(1000);
        QVERIFY(std::isnan(f2->getValue()));
        list.itemsChanging = false;

        // One cycle evaluates the list from top to bottom. With the source first, F1 sees 5 and
        // becomes 5 + 1 = 6 at once. With the reader first, F1 still sees NaN and stays NaN until
        // the next cycle, where both orders agree on 6.
        list.evaluateFunctionsAt(1010);
        QCOMPARE(f2->getValue(), 5.0);
        if (readerFirst)
            QVERIFY(std::isnan(f1->getValue()));
        else
            QCOMPARE(f1->getValue(), 6.0);
        list.evaluateFunctionsAt(1020);
        QCOMPARE(f1->getValue(), 6.0);

        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.slot_updateValueDisplay();
        // The display is refreshed with one signal spanning the value column from the first row to
        // the last, limited to the display role, and not with one signal for each function.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), list.index(0, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), list.index(1, 1));
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::DisplayRole});
    }

    void liveTimersRunTheCycle()
    {
        FunctionsModel list(false);
        list.loadFromXml(listXml({fnXml(QStringLiteral("T"), QStringLiteral("="), QStringLiteral("constant:4"))}),
                         false);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // Nothing is evaluated by hand here: the value 4 and the change signal must both come from
        // the timers. Waiting with a bound and not for a fixed time keeps the test from depending
        // on timer precision.
        list.setLiveCycleRunning(true);
        QVERIFY(list.isLiveCycleRunning());
        QTRY_COMPARE(list.items.at(0)->getValue(), 4.0);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, TestUtil::hangBoundMs(20 * 600));
        list.setLiveCycleRunning(false);
        QVERIFY(!list.isLiveCycleRunning());
    }

    void runListOrder_data()
    {
        QTest::addColumn<bool>("readerFirst");
        QTest::newRow("reader before source") << true;
        QTest::newRow("source before reader") << false;
    }

    void runListOrder()
    {
        QFETCH(bool, readerFirst);
        fnSetSampleRate(10);
        const QString reader = fnXml(QStringLiteral("F1"), QStringLiteral("+"), QStringLiteral("channel:F_F2"),
                                     QStringLiteral("constant:1"));
        const QString source = fnXml(QStringLiteral("F2"), QStringLiteral("="), QStringLiteral("constant:5"));
        auto run
            = recalculatedRun(listXml(readerFirst ? QStringList{reader, source} : QStringList{source, reader}), 1.0);
        QVERIFY(run);
        // The vectors of a run are indexed by the position in the list, so the reader is at 0 or
        // 1, and 1 - readerIndex gives the other function.
        const int readerIndex = readerFirst ? 0 : 1;
        VectorChannel* vector = run->getVectorChannel(FunctionsModel::RunFamily, readerIndex);
        QVERIFY(vector);
        // The key of the vector carries a quantity symbol as a suffix. The lookup for arguments on
        // the next line must find the same vector by the bare function key.
        QCOMPARE(vector->setup->key, QStringLiteral("F_F1_") + Units::quantitySymbols().at(0));
        QCOMPARE(run->findVectorChannelForArgument(QStringLiteral("F_F1")), vector);
        const QList<double>& f1 = fnRunValues(*run, readerIndex);
        const QList<double>& f2 = fnRunValues(*run, 1 - readerIndex);
        QCOMPARE(f1.size(), run->getSampleCount());
        QVERIFY(f1.size() > 3);
        QVERIFY(std::isnan(f1.at(0)) && std::isnan(f2.at(0))); // never evaluated live
        // The samples repeat the pattern of the live cycle. At sample 1 the source is 5, and the
        // reader is 6 if it comes second or NaN if it comes first. From sample 2 on it is 6 in
        // both orders.
        QCOMPARE(f2.at(1), 5.0);
        if (readerFirst)
            QVERIFY(std::isnan(f1.at(1)));
        else
            QCOMPARE(f1.at(1), 6.0);
        for (int j = 2; j < f1.size(); ++j)
            QCOMPARE(f1.at(j), 6.0);

        // The run's own list: analysis mode, nothing undoable, operands unbound.
        auto* list = qobject_cast<FunctionsModel*>(run->getDefinitionList(QStringLiteral("functionsSetup")));
        // Unlike the live list, whose loading binds channel operands through the registry, the
        // run's list leaves the operand's channel null.
        QVERIFY(list);
        QVERIFY(list->isAnalyzeMode());
        QCOMPARE(list->undoStack.count(), 0);
        QVERIFY(!list->channelByName(QStringLiteral("F_F1"))->arguments[0]->channel);
    }

    void selfReference()
    {
        const QString self = fnXml(QStringLiteral("S"), QStringLiteral("+"), QStringLiteral("channel:F_S"),
                                   QStringLiteral("constant:1"));
        // Over a run it reads its own previous sample: NaN from the start stays NaN.
        fnSetSampleRate(10);
        auto run = recalculatedRun(listXml({self}), 1.0);
        QVERIFY(run);
        for (double v : fnRunValues(*run, 0))
            QVERIFY(std::isnan(v));
        // Live it reads its value of the previous cycle.
        FunctionsModel& list = FunctionsModel::global();
        list.loadFromXml(listXml({self}), false);
        Function* s = list.channelByName(QStringLiteral("F_S"));
        QVERIFY(s);
        QCOMPARE(s->arguments[0]->channel, static_cast<RunChannel*>(s));
        // The seed is needed because NaN + 1 stays NaN in every later cycle. Starting from 0, the
        // three cycles below give 1, 2 and 3.
        s->slot_setData(0.0, 500);
        list.evaluateFunctionsAt(1000);
        list.evaluateFunctionsAt(1010);
        list.evaluateFunctionsAt(1020);
        QCOMPARE(s->getValue(), 3.0);
    }

    void runTimeBase()
    {
        // Integrate A = 1: the sum of the steps is t(j) - t(1). At 500 Hz sample
        // 1001 lies at 2002 ms, so 2.0 there; at 10 Hz each step adds 0.1 from sample 2.
        const QString integrate = fnXml(QStringLiteral("I"), QStringLiteral("integrate"), QStringLiteral("constant:1"),
                                        QStringLiteral("constant:0"));
        // At 500 Hz a sample lasts 2 ms, so a run of 2.2 s is long enough to contain sample 1001.
        fnSetSampleRate(500);
        auto run = recalculatedRun(listXml({integrate}), 2.2);
        QVERIFY(run);
        const QList<double>& fast = fnRunValues(*run, 0);
        QVERIFY(fast.size() > 1001);
        QCOMPARE(fast.at(0), 0.0); // setOperator made the live value 0
        QCOMPARE(fast.at(1), 0.0);
        QVERIFY2(std::abs(fast.at(1001) - 2.0) < 1e-9, qPrintable(QString::number(fast.at(1001), 'g', 12)));

        fnSetSampleRate(10);
        run = recalculatedRun(listXml({integrate}), 1.0);
        QVERIFY(run);
        // Read again from the new run, because assigning to run destroyed the one the earlier
        // values came from. Integration starts at sample 1, so sample 2 holds one step of 0.1 and
        // sample 4 holds three, which is 0.3.
        const QList<double>& slow = fnRunValues(*run, 0);
        QVERIFY(slow.size() > 4);
        QVERIFY(std::abs(slow.at(2) - 0.1) < 1e-12);
        QVERIFY(std::abs(slow.at(4) - 0.3) < 1e-12);
    }

    void runWithoutFunctionsHasNoFunctionChannels()
    {
        fnSetSampleRate(10);
        // An empty list is still a valid list and merely yields no vectors. The text with a
        // different root tag below is not accepted as a list, yet the run itself still
        // recalculates.
        auto run = recalculatedRun(QStringLiteral("<functions/>"), 1.0);
        QVERIFY(run);
        QVERIFY(!run->getVectorChannel(FunctionsModel::RunFamily, 0));
        // Text that is no function list gives the run no list.
        auto broken = recalculatedRun(QStringLiteral("<other/>"), 1.0);
        QVERIFY(broken);
        QVERIFY(!broken->getDefinitionList(QStringLiteral("functionsSetup")));
    }

    void runWithoutSamplesGivesEmptyVectors()
    {
        // Loaded, not recalculated: no time base yet, so no samples.
        RecalcRunSpec_t spec;
        const QString text = listXml({fnXml(QStringLiteral("K"), QStringLiteral("="), QStringLiteral("constant:2"))});
        spec.extra = [text](RunFileFixture& f) { f.writeText("/files", "functionsSetup", text.toUtf8()); };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("empty.h5")), spec);
        QVERIFY(run);
        QCOMPARE(run->getSampleCount(), 0);
        auto* list = qobject_cast<FunctionsModel*>(run->getDefinitionList(QStringLiteral("functionsSetup")));
        QVERIFY(list);
        // Called directly, since recalculation would create the samples that this test needs to be
        // absent.
        list->calculateVectorChannels(run.get());
        // Checked separately because fnRunValues returns an empty list for a missing vector too.
        // The vector must exist and have no values.
        QVERIFY(run->getVectorChannel(FunctionsModel::RunFamily, 0));
        QCOMPARE(fnRunValues(*run, 0).size(), 0);
    }

    void importAsksAndNeverApproves_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("No") << int(QMessageBox::No) << 0;
    }

    void importAsksAndNeverApproves()
    {
        QFETCH(int, answer);
        QFETCH(int, rows);
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(),
                                        QStringLiteral("https://example.invalid/"));
        // The list takes the server address when it is constructed, so the setting can be removed
        // straight afterwards and does not leak into other tests.
        FunctionsModel list(false);
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
        // The command differs between the two answers, so neither case can be affected by the
        // other. The angle brackets check that it survives XML escaping and appears in the
        // question exactly as it would run.
        const QString command = QStringLiteral("touch /tmp/imported-<%1>").arg(answer);
        const QString text = listXml({fnXml(QStringLiteral("Cmd"), QStringLiteral("="), QStringLiteral("constant:1"),
                                            QStringLiteral("null:0"), command)});
        // The downloader is replaced by one that returns the prepared text, so no network is used.
        // The previous one is put back right after the import and before the first check, because
        // a failing check leaves the function early.
        const auto previous = AbstractItemTableCommon::serverDownloader().set(
            [text](const QString&, const QString&, const QString&, QWidget*) { return text; });
        QString shown;
        // Starts as true so that the check below also fails if no question ever appears.
        bool hadDefault = true;
        // Queued before the import because the question blocks it. The timer fires inside the
        // event loop of the message box and answers it from there.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            hadDefault = box->defaultButton() != nullptr;
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        list.importFromServer();
        AbstractItemTableCommon::serverDownloader().set(previous);
        QVERIFY2(shown.contains(command), qPrintable(shown));
        QVERIFY(!hadDefault);
        QCOMPARE(list.rowCount(), rows);
        QVERIFY(!ShellCommandApprovals::isApproved(command));
        // Agreeing to the import adds the function but does not approve its command, which stays
        // barred until it is approved separately.
        if (rows)
            QVERIFY(FunctionsModel::hasUnapprovedCommand(list.items.at(0)));
    }

    // Ten thousand functions took 14 s to import: past the cap they are refused
    // before the document is built, and the box names the source and the cap.
    void importPastTheCapIsRefused_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("imported");
        QTest::newRow("10000 into none") << 0 << 10000;
        // The list is first filled exactly to the cap, which loading allows, and then offered a
        // single further entry. This separates a check on the total from one on the size of the
        // import alone.
        QTest::newRow("one past the cap") << FunctionsModel::MaxFunctions << 1;
    }

    void importPastTheCapIsRefused()
    {
        QFETCH(int, present);
        QFETCH(int, imported);
        // Names are numbered from first. Existing functions start at F0 and imported ones at
        // F100000, so a refusal cannot be due to clashing names.
        auto functions = [](int count, int first) {
            QStringList items;
            for (int i = first; i < first + count; ++i)
                items << fnXml(QStringLiteral("F%1").arg(i), QStringLiteral("="), QStringLiteral("constant:1"));
            return listXml(items);
        };
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(),
                                        QStringLiteral("https://example.invalid/"));
        FunctionsModel list(false);
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
        if (present)
            list.loadFromXml(functions(present, 0), false);
        QCOMPARE(list.rowCount(), present);
        const QString text = functions(imported, 100000);
        const auto previous = AbstractItemTableCommon::serverDownloader().set(
            [text](const QString&, const QString&, const QString&, QWidget*) { return text; });
        MessageCapture boxes;
        // Taken after the list was filled, as that may have built documents of its own. The clock
        // starts here for the same reason, so it times the import alone.
        const int built = list.documentsBuilt();
        QElapsedTimer clock;
        clock.start();
        list.importFromServer();
        const qint64 elapsed = clock.elapsed();
        AbstractItemTableCommon::serverDownloader().set(previous);
        // Refused on the count of its entries: no document of them was built.
        QCOMPARE(list.documentsBuilt(), built);
        QVERIFY2(elapsed < TestUtil::hangBoundMs(20 * 250), qPrintable(QString::number(elapsed)));
        // A refusal must be complete: the list keeps its old size and is not filled up to the cap
        // with part of the import.
        QCOMPARE(list.rowCount(), present);
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Nothing was imported: https://example.invalid/")),
                 qPrintable(boxes.lastText()));
        // The message counts the entries of the import and not the total, so the case that is one
        // past the cap reads "holds 1 entries".
        QVERIFY2(boxes.lastText().contains(QStringLiteral("holds %1 entries").arg(imported)),
                 qPrintable(boxes.lastText()));
        QVERIFY2(
            boxes.lastText().endsWith(QStringLiteral("a table holds at most %1.").arg(FunctionsModel::MaxFunctions)),
            qPrintable(boxes.lastText()));
    }

    void importWithoutCommandsAsksNothing()
    {
        FunctionsModel list(false);
        MessageCapture boxes;
        // Calls the acceptance step directly, without a download. With no shell command in the
        // text there is nothing to ask, so it must accept without a single message.
        QVERIFY(list.acceptImportedXml(
            listXml({fnXml(QStringLiteral("Q"), QStringLiteral("="), QStringLiteral("constant:1"))}), nullptr));
        QCOMPARE(boxes.count(), 0);
    }

    void userFileApprovedOnceAtFirstStart()
    {
        // Runs last: it loads the global list from the user's file.
        const QString path = MySettings::instance().settingsDir.filePath(QStringLiteral("functions.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(listXml({fnXml(QStringLiteral("Own"), QStringLiteral("="), QStringLiteral("constant:1"),
                                  QStringLiteral("null:0"), QStringLiteral("echo own command"))})
                       .toUtf8());
        // Closing flushes the text to disk, which has to happen before loadGlobalList reads the
        // file by its path.
        file.close();
        // The first load of the user's own file approves the commands found in it, in contrast to
        // an import, which approves none.
        FunctionsModel::loadGlobalList();
        QVERIFY(ShellCommandApprovals::isApproved(QStringLiteral("echo own command")));
        QVERIFY(FunctionsModel::global().channelByName(QStringLiteral("F_Own")));
        QVERIFY(!FunctionsModel::hasUnapprovedCommand(FunctionsModel::global().channelByName(QStringLiteral("F_Own"))));
        // A later start approves nothing new.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(listXml({fnXml(QStringLiteral("Later"), QStringLiteral("="), QStringLiteral("constant:1"),
                                  QStringLiteral("null:0"), QStringLiteral("echo later command"))})
                       .toUtf8());
        file.close();
        QCOMPARE(ShellCommandApprovals::migrateOnce(path), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo later command")));
    }
};

VARNIX_TEST_MAIN(TestFunctionsModel)
#include "tst_functionsmodel.moc"
