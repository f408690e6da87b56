/*
 * Exercises a channel of samples that keeps raw values, filters them on demand and converts the
 * result to display units. Raw values go in through getRawValuesForWrite(); getFilteredValues()
 * and getValues() then work from them and from the channel's setup, which holds filter time and
 * unit. Setups with a key are shared between channels through analyzeSetupModel, while copies,
 * slices and channels without a key have their own. Several cases compare constData() pointers,
 * because sharing of storage, and not just equal numbers, is what they are about.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "TestUtil.h"

#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/RunChannel.h"
#include "lib/Units.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/VectorChannel.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// A line with a sine of amplitude 3 on top, so that the low pass has something to remove. The same
// arguments give the same list, so cases call it again for the expected input.
QList<double> ramp(int n, double start = 0.0, double step = 1.0)
{
    QList<double> v;
    for (int i = 0; i < n; ++i)
        v << start + step * i + 3.0 * std::sin(i * 0.7);
    return v;
}

// Finds a unit whose conversion really changes the numbers; with an identity unit a forgotten
// conversion would go unnoticed. Returns nullptr when the quantity has none, so callers check it
// or rely on one existing.
const Unit* nonIdentityUnit(int quantity)
{
    const Unit* def = Units::defaultUnit(quantity);
    for (const auto& [name, u] : Units::unitsByQuantity().at(quantity))
        if (u != def && (u->factor != 1.0 || u->offset != 0.0))
            return u;
    return nullptr;
}

// The reference result: filter first, then convert. The cutoff is 1 / (2 * pi * tau), so a filter
// time of 0.05 s gives 3.18 Hz. A tau of 0, below 0 or NaN fails the test tau > 0 and leaves the
// values unfiltered.
QList<double> expectedValues(const QList<double>& raw, double rate, double tau, const Unit* unit)
{
    QList<double> filtered = raw;
    if (tau > 0)
        zeroPhaseLowPass(raw, filtered, rate, 1.0 / (2.0 * std::numbers::pi * tau));
    QList<double> out;
    for (double v : filtered)
        out << unit->fromSI(v);
    return out;
}

} // namespace

class TestVectorChannel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    // Counts on through all cases and is not reset, giving keys such as id_1 and then conv_2.
    int m_keyCounter = 0;

    // A fresh key per test, so the shared analysis setups do not leak between cases.
    QString uniqueKey(const char* base) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(++m_keyCounter); }

    // Starts with the default unit of the quantity; cases that need a conversion put another unit
    // in before they create the channel.
    ChannelSetup* templateSetup(const QString& key, Quantity q)
    {
        auto* s = new ChannelSetup(this, nullptr);
        s->key = key;
        s->displayName = key + QStringLiteral(" name");
        s->unitType = q;
        s->unit = Units::defaultUnit(q);
        return s;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
    }

    void identityReturnsRawValues()
    {
        ChannelSetup* setup = templateSetup(uniqueKey("id"), QuantityUnitless);
        setup->filter = 0.0;
        VectorChannel channel(setup, 100.0, nullptr);
        channel.getRawValuesForWrite() = ramp(50);
        // Filter time 0 and the default unit leave nothing to compute, so the raw list itself can
        // be handed out.
        const QList<double> values = channel.getValues();
        QCOMPARE(values, channel.getRawValues());
        // The very list, not a converted copy.
        QCOMPARE(values.constData(), channel.getRawValues().constData());
    }

    void valuesAreFilteredAndConverted()
    {
        ChannelSetup* setup = templateSetup(uniqueKey("conv"), QuantitySpeed);
        const Unit* unit = nonIdentityUnit(QuantitySpeed);
        QVERIFY(unit);
        setup->unit = unit;
        setup->filter = 0.05;
        VectorChannel channel(setup, 200.0, nullptr);
        channel.getRawValuesForWrite() = ramp(400);
        VARNIX_FUZZY_COMPARE(channel.getValues(), expectedValues(ramp(400), 200.0, 0.05, unit), 1e-12);

        // New raw values through the write access: both caches follow.
        channel.getRawValuesForWrite() = ramp(400, 10.0, 2.0);
        VARNIX_FUZZY_COMPARE(channel.getValues(), expectedValues(ramp(400, 10.0, 2.0), 200.0, 0.05, unit), 1e-12);
    }

    // Which change rebuilds the filtered cache, seen by whether the returned
    // lists still share storage with the ones read before. Display-unit values
    // are never kept: each read is new storage with the current values.
    void cacheRebuilds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("filteredRebuilt");
        QTest::newRow("nothing") << "none" << false;
        QTest::newRow("unit only") << "unit" << false;
        QTest::newRow("filter time") << "filter" << true;
        QTest::newRow("filter time, setup signalled") << "filterSignalled" << true;
        QTest::newRow("raw write") << "raw" << true;
        QTest::newRow("NaN filter time") << "nan" << true;
    }

    void cacheRebuilds()
    {
        QFETCH(QString, change);
        QFETCH(bool, filteredRebuilt);

        ChannelSetup* setup = templateSetup(uniqueKey("cache"), QuantitySpeed);
        const Unit* unit = nonIdentityUnit(QuantitySpeed);
        setup->unit = unit;
        // The NaN row changes nothing afterwards. NaN is unequal even to itself, so the filter
        // time can never be found unchanged and the list is built anew on each read.
        setup->filter = change == QLatin1String("nan") ? std::nan("") : 0.1;
        VectorChannel channel(setup, 100.0, nullptr);
        channel.getRawValuesForWrite() = ramp(100);
        // The changes below go to the setup the channel itself holds, not to the template passed
        // to its constructor.
        ChannelSetup* own = channel.setup;

        // These two lists stay alive until the comparison. That keeps their storage allocated, so
        // a rebuilt list cannot turn up at the same address and look unchanged.
        const QList<double> filtered1 = channel.getFilteredValues();
        const QList<double> converted1 = channel.getValues();

        if (change == QLatin1String("unit")) {
            // Looks for a second unit that differs from the first and is no identity either; the
            // check after the loop fails if there is none.
            for (const auto& [name, u] : Units::unitsByQuantity().at(QuantitySpeed))
                if (u != unit && (u->factor != 1.0 || u->offset != 0.0)) {
                    own->unit = u;
                    break;
                }
            QVERIFY(own->unit != unit);
        } else if (change == QLatin1String("filter")) {
            // No signal here: the new filter time must be noticed at the next read by itself. The
            // following branch does the same with the signal.
            own->filter = 0.2;
        } else if (change == QLatin1String("filterSignalled")) {
            own->filter = 0.2;
            emit own->signal_setupChanged();
        } else if (change == QLatin1String("raw")) {
            channel.getRawValuesForWrite()[0] = 42.0;
        }

        const QList<double> filtered2 = channel.getFilteredValues();
        const QList<double> converted2 = channel.getValues();
        QCOMPARE(filtered2.constData() != filtered1.constData(), filteredRebuilt);
        QVERIFY(converted2.constData() != converted1.constData());
        QVERIFY(converted2.constData() != filtered2.constData());
        // The NaN row is left out because expectedValues treats NaN as no filter, which is not a
        // result this case demands of the channel.
        if (change != QLatin1String("nan"))
            VARNIX_FUZZY_COMPARE(converted2, expectedValues(channel.getRawValues(), 100.0, own->filter, own->unit),
                                 1e-12);
    }

    void sharedSetupAcrossRuns()
    {
        const QString key = uniqueKey("shared");
        ChannelSetup* tmpl = templateSetup(QStringLiteral("live_source"), QuantityUnitless);
        // Two channels of two runs with the same key.
        VectorChannel a(100.0, 8, key, tmpl, nullptr);
        VectorChannel b(100.0, 8, key, tmpl, nullptr);
        QCOMPARE(a.setup, b.setup);
        // The setup is found in the model under the channel's own key, while sourceKeyOf leads
        // back to the key of the template it was made from.
        QCOMPARE(a.setup, analyzeSetupModel->getSetup(key));
        QCOMPARE(VectorChannel::sourceKeyOf(a.setup), QStringLiteral("live_source"));
        QCOMPARE(a.setup->flags, quint32(8));

        a.getRawValuesForWrite() = ramp(200);
        b.getRawValuesForWrite() = ramp(200, 5.0);
        QCOMPARE(a.getValues(), a.getRawValues());
        // One change through channel a has to show in both channels, while each keeps its own raw
        // values.
        a.setup->filter = 0.1;
        emit a.setup->signal_setupChanged();
        VARNIX_FUZZY_COMPARE(a.getValues(), expectedValues(ramp(200), 100.0, 0.1, a.setup->unit), 1e-12);
        VARNIX_FUZZY_COMPARE(b.getValues(), expectedValues(ramp(200, 5.0), 100.0, 0.1, b.setup->unit), 1e-12);
    }

    void copiesShareRawValuesNotSetup()
    {
        const QString key = uniqueKey("copy");
        // Declared before the channels that point to it, so it is destroyed after them.
        VectorChannel time(100.0, QString(), QString(), 1, 10, nullptr);
        VectorChannel source(100.0, key, QStringLiteral("Copy"), int(QuantitySpeed), 10, &time);
        source.getRawValuesForWrite() = ramp(10);
        VectorChannel copy(source);
        QVERIFY(copy.setup != source.setup);
        QCOMPARE(copy.setup->parent(), &copy);
        QCOMPARE(copy.setup->key, key);
        // Equal pointers mean that the copy has duplicated no samples yet; QList separates the two
        // at the first write, as the end of this case shows.
        QCOMPARE(copy.getRawValues().constData(), source.getRawValues().constData());
        QCOMPARE(copy.getTimeVector(), &time);
        // Writing the copy leaves the source alone.
        copy.getRawValuesForWrite()[0] = -1.0;
        QCOMPARE(source.getRawValues().at(0), ramp(10).at(0));
    }

    void slices_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("expected");
        const double nan = std::nan("");
        QTest::newRow("10..14") << 10 << 5 << QList<double>{10, 11, 12, 13, 14};
        QList<double> whole;
        for (int i = 0; i < 20; ++i)
            whole << i;
        QTest::newRow("whole") << 0 << 20 << whole;
        // The slice keeps the requested length: of the indices 18 to 21 the last two do not exist
        // and become NaN.
        QTest::newRow("past the end") << 18 << 4 << QList<double>{18, 19, nan, nan};
        // A negative first index works the same way: -2 and -1 become NaN, then sample 0 follows.
        QTest::newRow("before the start") << -2 << 3 << QList<double>{nan, nan, 0};
        QTest::newRow("empty") << 5 << 0 << QList<double>{};
    }

    void slices()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QList<double>, expected);
        VectorChannel time(100.0, QString(), QString(), 1, 20, nullptr);
        VectorChannel source(100.0, uniqueKey("slice"), QStringLiteral("Slice"), 0, 20, &time);
        // The constructor has already sized the list to 20 entries, so they can be assigned by
        // index.
        QList<double>& raw = source.getRawValuesForWrite();
        for (int i = 0; i < 20; ++i)
            raw[i] = i;

        VectorChannel slice(source, first, count, QStringLiteral("Part"));
        VARNIX_FUZZY_COMPARE(slice.getRawValues(), expected, 0);
        QCOMPARE(slice.getTimeChannel(), &time);
        QCOMPARE(slice.getSampleRate(), 100.0);
        QCOMPARE(slice.setup->displayName, QStringLiteral("Part"));
        QVERIFY(slice.setup != source.setup);

        // Starts with 3 samples, which differs from the count in each row, so copyRawRange has to
        // resize the target as well as fill it.
        VectorChannel target(100.0, QString(), QString(), 0, 3, &time);
        target.copyRawRange(source, first, count);
        VARNIX_FUZZY_COMPARE(target.getRawValues(), expected, 0);
    }

    void sliceKeepsDisplayNameWhenNull()
    {
        VectorChannel source(100.0, uniqueKey("named"), QStringLiteral("Named"), 0, 5, nullptr);
        VectorChannel slice(source, 1, 2, QString());
        QCOMPARE(slice.setup->displayName, QStringLiteral("Named"));
    }

    void copyRangeOfItself()
    {
        VectorChannel channel(100.0, QString(), QString(), 0, 6, nullptr);
        QList<double>& raw = channel.getRawValuesForWrite();
        for (int i = 0; i < 6; ++i)
            raw[i] = i;
        // Source and target are the same list, which shrinks from 6 entries to 3. The range must
        // be read before the list is resized or overwritten.
        channel.copyRawRange(channel, 2, 3);
        QCOMPARE(channel.getRawValues(), (QList<double>{2, 3, 4}));
    }

    void timeVectorFallsBackToItself()
    {
        const QString key = uniqueKey("notime");
        VectorChannel channel(100.0, key, QStringLiteral("No time"), 0, 3, nullptr);
        LogCapture log;
        // Without a time channel the result is the channel itself and not null, and the log entry
        // names the key so that the channel can be found.
        QCOMPARE(channel.getTimeVector(), &channel);
        QVERIFY(log.contains({QStringLiteral("Time vector is not set on VectorChannel"), key}));
    }

    void fromBuiltInChannel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nullName");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("keySuffix");
        QTest::addColumn<QString>("displayName");
        // Instance index 1 appears as 2 in the text, since names count from 1. A quantity of -1
        // must end up with the quantity of the source channel, as the key check below expects the
        // speed symbol for this row too.
        QTest::newRow("null name") << QString() << true << -1 << QString() << QStringLiteral("Test roller 2 speed");
        // The empty display name in this row means that it is not compared.
        QTest::newRow("empty name") << QString() << false << int(QuantitySpeed) << QString() << QString();
        QTest::newRow("named") << QStringLiteral("max") << false << int(QuantitySpeed) << QStringLiteral("_max")
                               << QStringLiteral("max");
    }

    void fromBuiltInChannel()
    {
        QFETCH(QString, name);
        QFETCH(bool, nullName);
        QFETCH(int, quantity);
        QFETCH(QString, keySuffix);
        QFETCH(QString, displayName);
        const QString pattern = uniqueKey("testRoller") + QStringLiteral("_%1_speed");
        RunChannel source(0, pattern, 0, QStringLiteral("Test roller %1 speed"), QuantitySpeed);
        // A null and an empty name are different cases, but the table holds a null QString in both
        // rows. The flag decides which one is passed on, and "" makes the empty one non-null.
        const QString arg = nullName ? QString() : (name.isNull() ? QStringLiteral("") : name);
        VectorChannel time(100.0, QString(), QString(), 1, 4, nullptr);
        VectorChannel channel(&source, 1, 4, 100.0, &time, arg, quantity);

        const QString symbol = Units::quantitySymbols().at(QuantitySpeed);
        // The key is the source pattern with the instance filled in, then the quantity symbol,
        // then the name if there is one: instance 1 named max ends in _2_speed, an underscore, the
        // symbol and _max.
        QCOMPARE(channel.setup->key, pattern.arg(2) + QLatin1Char('_') + symbol + keySuffix);
        QCOMPARE(channel.setup, analyzeSetupModel->getSetup(channel.setup->key));
        if (!displayName.isEmpty())
            QCOMPARE(channel.setup->displayName, displayName);
        QCOMPARE(VectorChannel::sourceKeyOf(channel.setup), source.setup->key);
        // A new channel holds the requested number of samples, all 0, and not the present value of
        // its source.
        QCOMPARE(channel.getRawValues(), (QList<double>{0, 0, 0, 0}));
        QCOMPARE(channel.getTimeChannel(), &time);
    }

    void wholeSourceChannel()
    {
        const QString key = uniqueKey("VP_test");
        RunChannel source(0, key, 0, QStringLiteral("Test parameter"), QuantitySpeed);
        // The last argument chooses the kind of setup. false gives the shared one, with the
        // quantity symbol added to the key; true gives a private one under the plain source key.
        VectorChannel shared(&source, 3, 50.0, nullptr, false);
        QCOMPARE(shared.setup->key, key + QLatin1Char('_') + Units::quantitySymbols().at(QuantitySpeed));
        QCOMPARE(shared.setup, analyzeSetupModel->getSetup(shared.setup->key));
        QCOMPARE(VectorChannel::sourceKeyOf(shared.setup), key);

        VectorChannel own(&source, 3, 50.0, nullptr, true);
        QCOMPARE(own.setup->parent(), &own);
        QCOMPARE(own.setup->key, key);
        QCOMPARE(own.sampleCount(), 3);
    }

    void emptyKeyGivesPrivateSetup()
    {
        VectorChannel channel(100.0, QString(), QStringLiteral("x"), 2, 2, nullptr);
        QVERIFY(channel.setup);
        // With no key to share under, the setup is a child of the channel and QObject deletes it
        // together with the channel.
        QCOMPARE(channel.setup->parent(), &channel);
    }
};

VARNIX_TEST_MAIN(TestVectorChannel)
#include "tst_vectorchannel.moc"
