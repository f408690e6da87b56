/*
 * Checks holders for process-wide objects that are created explicitly and destroyed together, last
 * created first. A helper type logs each construction as "+name" and each destruction as "-name"
 * in a shared list, which the test compares with the expected order.
 */
#include "TestMain.h"
#include "lib/ProcessObject.h"

#include <QStringList>
#include <QtTest>

namespace {

// A function-local static is built on first use, so the log is ready whichever object asks for it
// first.
QStringList& lifeEvents()
{
    static QStringList events;
    return events;
}

struct Recorded
{
    explicit Recorded(QString name = QStringLiteral("default"))
        : name(std::move(name))
    {
        lifeEvents() << "+" + this->name;
    }
    ~Recorded() { lifeEvents() << "-" + name; }
    QString name;
};

// constinit demands initialisation at compile time, so the holder is ready before the reference
// below is bound during startup.
constinit ProcessObject<Recorded> firstObject;
constinit ProcessObject<Recorded> secondObject;
// Bound before either object exists, as the subsystems' global names are.
Recorded& first = firstObject.object();

} // namespace

class TestProcessObject : public QObject
{
    Q_OBJECT

private slots:
    void createdInOrderDestroyedInReverse()
    {
        lifeEvents().clear();
        QVERIFY(!firstObject.exists());
        firstObject.create(QStringLiteral("first"));
        secondObject.create();
        QCOMPARE(&firstObject.create(QStringLiteral("again")), &first); // a second create builds nothing
        QVERIFY(firstObject.exists());
        QCOMPARE(first.name, QStringLiteral("first"));
        QCOMPARE(lifeEvents(), (QStringList{"+first", "+default"}));

        ProcessObjects::destroyAll();
        QVERIFY(!firstObject.exists() && !secondObject.exists());
        QCOMPARE(lifeEvents(), (QStringList{"+first", "+default", "-default", "-first"}));
        ProcessObjects::destroyAll(); // nothing left
        QCOMPARE(lifeEvents().size(), 4);

        // The storage takes a new object after the old one is gone.
        firstObject.create(QStringLiteral("later"));
        // The reference bound at startup reaches the new object too, because it is built in the
        // same storage.
        QCOMPARE(first.name, QStringLiteral("later"));
        ProcessObjects::destroyAll();
        QCOMPARE(lifeEvents().last(), QStringLiteral("-later"));
    }
};

VARNIX_TEST_MAIN(TestProcessObject)
#include "tst_processobject.moc"
