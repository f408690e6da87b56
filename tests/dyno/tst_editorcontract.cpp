/*
 * Checks that the editors can be used through QMetaObject by the names listed in EditorContract.
 * The tests look up a method, signal or property by its text and compare type, access and notify
 * signal. Fresh editors are made before each test row and released after it, and axisOf and
 * editorOf turn the kind named in a row into the live object. The checks read only the
 * declarations and the axis objects; storing values is not part of them.
 */
#include "TestMain.h"
#include "app/binding/EditorContract.h"
#include "dyno/editors/BasicLossModelEditor.h"
#include "dyno/editors/BasicPointVectorEditor.h"
#include "lib/Units.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QTest>
#include <memory>

// The settings store reads these editors through their meta-object only: a renamed
// or retyped property would silently stop being stored. The editors are the real
// ones the dyno settings create.
class TestEditorContract : public QObject
{
    Q_OBJECT

    std::unique_ptr<BasicPointVectorEditor> pointEditor;
    std::unique_ptr<BasicLossModelEditor> lossEditor;
    std::unique_ptr<SpinBoxWithUnit> spinBox;

    // Calls getAxis by name. The direct connection is needed because a queued call cannot give
    // back a return value. Null means that the call could not be made or that there is no such
    // axis.
    QObject* axisOf(int n) const
    {
        QObject* axis = nullptr;
        if (!QMetaObject::invokeMethod(pointEditor.get(), EditorContract::getAxis, Qt::DirectConnection,
                                       Q_RETURN_ARG(QObject*, axis), Q_ARG(int, n)))
            return nullptr;
        return axis;
    }

    // Knows only the kinds used by namedProperties. Any other text gives null, which fails that
    // test's first check and so shows a mistyped row.
    QObject* editorOf(const QString& kind) const
    {
        if (kind == "axis 0")
            return axisOf(0);
        if (kind == "axis 1")
            return axisOf(1);
        if (kind == "spin box")
            return spinBox.get();
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Keeps number texts the same whatever the locale of the machine.
        QLocale::setDefault(QLocale::c());
        Units::init();
    }
    void init()
    {
        pointEditor = std::make_unique<BasicPointVectorEditor>(nullptr, "x", "y");
        lossEditor = std::make_unique<BasicLossModelEditor>();
        spinBox = std::make_unique<SpinBoxWithUnit>();
    }
    void cleanup()
    {
        pointEditor.reset();
        lossEditor.reset();
        spinBox.reset();
    }

    void pointVectorEditorOffersItsAxes()
    {
        const QMetaObject* meta = pointEditor->metaObject();
        const int getAxis = meta->indexOfMethod(EditorContract::getAxisSignature);
        QVERIFY(getAxis >= 0);
        // The declared type has to be QObject* itself: with a pointer to a subclass, the
        // Q_RETURN_ARG in axisOf would not match and the call would fail.
        QCOMPARE(meta->method(getAxis).returnMetaType(), QMetaType::fromType<QObject*>());
        QVERIFY(meta->indexOfSignal(EditorContract::setupChangedSignal) >= 0);
        QVERIFY(axisOf(0));
        QVERIFY(axisOf(1));
        // One object for both numbers would mix up the two axes' units, decimals and channel keys.
        QVERIFY(axisOf(0) != axisOf(1));
    }

    void userProperties_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("point vector") << "point vector" << EditorContract::pointListType;
        QTest::newRow("loss model") << "loss model" << EditorContract::lossModelType;
    }
    void userProperties()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typeName);
        // The cast gives both branches a common type, as the two editor classes do not convert to
        // each other.
        const QObject* editor = kind == "point vector" ? static_cast<QObject*>(pointEditor.get()) : lossEditor.get();
        // The property declared with USER true; without one the result is invalid.
        const QMetaProperty property = editor->metaObject()->userProperty();
        QVERIFY(property.isValid());
        QCOMPARE(QString(property.typeName()), typeName);
        QVERIFY(property.isWritable());
        // Without a notify signal nothing could tell a listener that the value has changed.
        QVERIFY(property.hasNotifySignal());
    }

    void namedProperties_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        // Holds the type itself, so the comparison does not depend on how the declaration spells
        // it, unlike typeName in userProperties.
        QTest::addColumn<QMetaType>("type");
        QTest::addColumn<QString>("notify"); // empty: not checked
        for (const char* axis : {"axis 0", "axis 1"}) {
            QTest::addRow("%s unitName", axis)
                << axis << EditorContract::unitName << QMetaType::fromType<QString>() << QString();
            QTest::addRow("%s decimals", axis)
                << axis << EditorContract::decimals << QMetaType::fromType<int>() << QString();
            QTest::addRow("%s channelKey", axis)
                << axis << EditorContract::channelKey << QMetaType::fromType<QString>() << QString();
        }
        // The store writes these on the spin box's configuration signal.
        const QString configuration = "signal_configurationChanged";
        QTest::newRow("stepType") << "spin box" << EditorContract::stepType << QMetaType::fromType<int>()
                                  << configuration;
        QTest::newRow("stepValue") << "spin box" << EditorContract::stepValue << QMetaType::fromType<double>()
                                   << configuration;
        QTest::newRow("stepBins") << "spin box" << EditorContract::stepBins << QMetaType::fromType<QList<double>>()
                                  << configuration;
        QTest::newRow("fontSize") << "spin box" << EditorContract::fontSize << QMetaType::fromType<int>()
                                  << configuration;
    }
    void namedProperties()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QMetaType, type);
        QFETCH(QString, notify);
        const QObject* editor = editorOf(kind);
        QVERIFY(editor);
        const QMetaObject* meta = editor->metaObject();
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        QVERIFY2(index >= 0, qPrintable(kind + " has no property " + name));
        const QMetaProperty property = meta->property(index);
        QCOMPARE(property.metaType(), type);
        QVERIFY(property.isReadable());
        QVERIFY(property.isWritable());
        // name() is the bare signal name without parameters, which is how the rows give it.
        if (!notify.isEmpty())
            QCOMPARE(QString(property.notifySignal().name()), notify);
    }
};

VARNIX_TEST_MAIN(TestEditorContract)
#include "tst_editorcontract.moc"
