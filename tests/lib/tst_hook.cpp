/*
 * Checks a holder for one replaceable callback and a list that runs several. An empty holder can
 * be called without a check and gives a default result, and installing a function hands back the
 * one before it, so that a caller can restore it later.
 */
#include "TestMain.h"
#include "lib/Hook.h"

#include <QStringList>
#include <QtTest>
#include <memory>

class TestHook : public QObject
{
    Q_OBJECT

private slots:
    void emptyHookGivesTheDefault()
    {
        Hook<int(int)> square;
        QVERIFY(!square.isSet());
        QCOMPARE(square(3), 0);
        QCOMPARE(square.callOr(-1, 3), -1);

        // A result type that can't be copied must work too; its default is a null pointer.
        Hook<std::unique_ptr<int>(int)> moveOnly;
        QVERIFY(!moveOnly(1));

        int calls = 0;
        Hook<void(int)> sink;
        sink(1); // nothing installed: nothing happens
        sink.set([&calls](int n) { calls += n; });
        sink(2);
        QCOMPARE(calls, 2);
    }

    void setReturnsThePreviousFunction()
    {
        Hook<QString(const QString&)> hook;
        // Nothing was installed before, so the function handed back is empty.
        QVERIFY(!hook.set([](const QString& s) { return s + "1"; }));
        auto first = hook.set([](const QString& s) { return s + "2"; });
        QVERIFY(first);
        QCOMPARE(first("a"), QString("a1"));
        QCOMPARE(hook("a"), QString("a2"));
        // The first argument is the fallback, which goes unused once a function is installed.
        QCOMPARE(hook.callOr(QString("none"), "a"), QString("a2"));

        // Putting back what was found restores the earlier behaviour.
        hook.set(first);
        QCOMPARE(hook("b"), QString("b1"));
        hook.reset();
        QVERIFY(!hook.isSet());
        QCOMPARE(hook("b"), QString());
    }

    void referenceArgumentsReachTheFunction()
    {
        Hook<bool(QList<double>&)> edit;
        QList<double> values{1, 2};
        QVERIFY(!edit(values));
        // The caller sees the appended 3 only if the hook passes on the list itself and not a
        // copy.
        edit.set([](QList<double>& v) {
            v.append(3);
            return true;
        });
        QVERIFY(edit(values));
        QCOMPARE(values, (QList<double>{1, 2, 3}));
    }

    void listRunsEveryFunctionInOrder()
    {
        QStringList calls;
        HookList<void(const QString&)> list;
        QVERIFY(list.isEmpty());
        list("nothing");
        list.add([&calls](const QString& s) { calls << "a" + s; });
        // Calling an empty std::function throws, so it must not enter the list; the size stays at
        // 2.
        list.add({}); // ignored
        list.add([&calls](const QString& s) { calls << "b" + s; });
        QCOMPARE(list.size(), 2);
        list("1");
        QCOMPARE(calls, (QStringList{"a1", "b1"}));
        list.reset();
        list("2");
        QCOMPARE(calls.size(), 2);
    }
};

VARNIX_TEST_MAIN(TestHook)
#include "tst_hook.moc"
