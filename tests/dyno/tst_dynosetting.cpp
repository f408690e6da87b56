// One dyno setting: keys and labels by instance, reading and writing its editor
// by kind, the editor-kind check and the controller hook connections.
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingKind.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// Editors that tell how many receivers their change signal has.
class CountingSpinBox : public QSpinBox
{
public:
    // receivers() is a protected member of QObject, hence a subclass for each editor kind. It
    // takes the signature as text, so the signal has to be spelled with its exact parameter type.
    int count() const { return receivers(SIGNAL(valueChanged(int))); }
};
class CountingDoubleSpinBox : public QDoubleSpinBox
{
public:
    int count() const { return receivers(SIGNAL(valueChanged(double))); }
};
class CountingUnitBox : public SpinBoxWithUnit
{
public:
    CountingUnitBox()
        : SpinBoxWithUnit(nullptr, QuantitySpeed)
    { }
    // Counts on the SI signal, the one a setting's controller hook is expected to use for this
    // kind, so that the controller gets SI values whatever unit is shown.
    int count() const { return receivers(SIGNAL(signal_valueChangedSI(double))); }
};
class CountingComboBox : public QComboBox
{
public:
    int count() const { return receivers(SIGNAL(currentIndexChanged(int))); }
};
class CountingCheckBox : public QCheckBox
{
public:
    int count() const { return receivers(SIGNAL(stateChanged(int))); }
};

// A fresh editor of a kind with a few items where the kind needs them.
QWidget* makeEditor(int type)
{
    // The editor has no parent, so the caller owns it; the tests hold it in a unique_ptr.
    switch (type) {
    case WidgetSpinBox: {
        auto* b = new CountingSpinBox;
        // QSpinBox goes from 0 to 99 by default and would clamp a written value outside that
        // without a word.
        b->setRange(-1000, 1000);
        return b;
    }
    case WidgetDoubleSpinBox: {
        auto* b = new CountingDoubleSpinBox;
        b->setRange(-1000, 1000);
        // QDoubleSpinBox rounds to two decimals by default, which would change a finer value on
        // its way through.
        b->setDecimals(4);
        return b;
    }
    case WidgetSpinBoxWithUnit: {
        auto* b = new CountingUnitBox;
        b->setDecimals(4);
        return b;
    }
    case WidgetLineEdit:
        return new QLineEdit;
    case WidgetComboBox: {
        auto* c = new CountingComboBox;
        // Three items make 0 to 2 the valid indexes; the round trip writes 2, the last one.
        c->addItems({"a", "b", "c"});
        return c;
    }
    case WidgetCheckBox:
        return new CountingCheckBox;
    case WidgetPointVectorEditor:
        return new FakePointVectorEditor;
    case WidgetLossModelEditor:
        return new FakeLossModelEditor;
    case WidgetQuantityComboBox:
        return new QuantityComboBox;
    case WidgetArgumentWidget:
        return new FakeArgumentWidget;
    default:
        return new QWidget;
    }
}

// Tries the counting classes one after the other. The result is -1 for an editor that is none of
// them, the same mark that controllerHook_data uses for kinds whose receivers are not checked.
int receiverCount(QWidget* editor)
{
    if (auto* e = dynamic_cast<CountingSpinBox*>(editor))
        return e->count();
    if (auto* e = dynamic_cast<CountingDoubleSpinBox*>(editor))
        return e->count();
    if (auto* e = dynamic_cast<CountingUnitBox*>(editor))
        return e->count();
    if (auto* e = dynamic_cast<CountingComboBox*>(editor))
        return e->count();
    if (auto* e = dynamic_cast<CountingCheckBox*>(editor))
        return e->count();
    return -1;
}

} // namespace

// Most tests build an editor, put a DynoSetting over it and look at both. The setting works on an
// editor that the test owns, so the editor is declared first and outlives the setting. Tests with
// a _data function run once for each of its rows.
class TestDynoSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keysAndLabels_data();
    void keysAndLabels();

    void valueRoundTrip_data();
    void valueRoundTrip();

    void unitBoxGivesSIWhateverTheShownUnit();
    void unknownWidgetType();
    void kindTable_data();
    void kindTable();
    void getWidgetChecksKind();
    void getWidgetOnStandInEditorGivesNull();

    void controllerHook_data();
    void controllerHook();
};

void TestDynoSetting::initTestCase()
{
    // Runs once ahead of the tests, several of which make unit boxes and choose units by name.
    Units::init();
}

void TestDynoSetting::keysAndLabels_data()
{
    QTest::addColumn<QString>("keyPattern");
    QTest::addColumn<QString>("labelPattern");
    QTest::addColumn<int>("instance");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    // The key for instance 3, asked of a setting that has another instance. It differs from the
    // setting's own key only when the pattern has a placeholder.
    QTest::addColumn<QString>("keyOf3");

    QTest::newRow("no placeholder") << "dynoType"
                                    << "Dyno type" << 0 << "dynoType"
                                    << "Dyno type"
                                    << "dynoType";
    QTest::newRow("no placeholder, later instance") << "dynoType"
                                                    << "Dyno type" << 2 << "dynoType"
                                                    << "Dyno type"
                                                    << "dynoType";
    QTest::newRow("instance 0: key from 0, label from 1") << "freqInput_%1_enabled"
                                                          << "Input %1 enabled" << 0 << "freqInput_0_enabled"
                                                          << "Input 1 enabled"
                                                          << "freqInput_3_enabled";
    QTest::newRow("instance 4") << "roller_%1_inertia"
                                << "Roller %1" << 4 << "roller_4_inertia"
                                << "Roller 5"
                                << "roller_3_inertia";
    // The placeholder is filled separately in key and label: the key gets its 1 while the label
    // stays as written.
    QTest::newRow("label without placeholder") << "pid_%1_kp"
                                               << "Gain" << 1 << "pid_1_kp"
                                               << "Gain"
                                               << "pid_3_kp";
}

void TestDynoSetting::keysAndLabels()
{
    QFETCH(QString, keyPattern);
    QFETCH(QString, labelPattern);
    QFETCH(int, instance);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, keyOf3);

    QLineEdit editor;
    // The final 0 is the controller offset, with which no hook is connected; controllerHook covers
    // the other case.
    DynoSetting s(keyPattern, labelPattern, &editor, WidgetLineEdit, instance, 0);
    QCOMPARE(s.keyPattern, keyPattern);
    QCOMPARE(s.key, key);
    QCOMPARE(s.label, label);
    QCOMPARE(s.instance, instance);
    // Not given to the constructor, so this is the default.
    QCOMPARE(s.maxInstanceCount, 1);
    QCOMPARE(s.getKey(instance), key);
    // getKey works from the pattern and the number it is given, not from the setting's own
    // instance.
    QCOMPARE(s.getKey(3), keyOf3);
    QCOMPARE(s.widget, &editor);
}

void TestDynoSetting::valueRoundTrip_data()
{
    // The written and expected values differ where setValue has to convert: a double into a spin
    // box, a number into a check box, a generic variant list into a typed list. What comes back
    // has the type that belongs to the kind, not the type that was written.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("spin box") << int(WidgetSpinBox) << QVariant(42) << QVariant(42);
    QTest::newRow("spin box from double") << int(WidgetSpinBox) << QVariant(7.0) << QVariant(7);
    QTest::newRow("double spin box") << int(WidgetDoubleSpinBox) << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("unit box in SI") << int(WidgetSpinBoxWithUnit) << QVariant(10.0) << QVariant(10.0);
    QTest::newRow("line edit") << int(WidgetLineEdit) << QVariant(QString("CAN 1")) << QVariant(QString("CAN 1"));
    QTest::newRow("combo gives its index") << int(WidgetComboBox) << QVariant(2) << QVariant(2);
    QTest::newRow("check box checked") << int(WidgetCheckBox) << QVariant(true) << QVariant(true);
    QTest::newRow("check box from number") << int(WidgetCheckBox) << QVariant(1) << QVariant(true);
    const QList<QPointF> points{{0, 0}, {1.5, 3}};
    QTest::newRow("point vector") << int(WidgetPointVectorEditor) << QVariant::fromValue(points)
                                  << QVariant::fromValue(points);
    // Values may also arrive as a generic list of variants, and must then read back as the same
    // typed list of points.
    QTest::newRow("point vector from variant list")
        << int(WidgetPointVectorEditor) << QVariant(QVariantList{QPointF(0, 0), QPointF(1.5, 3)})
        << QVariant::fromValue(points);
    const QList<double> loss{1, 2, 3, 4, 5};
    QTest::newRow("loss model") << int(WidgetLossModelEditor) << QVariant::fromValue(loss) << QVariant::fromValue(loss);
    QTest::newRow("loss model from variant list")
        << int(WidgetLossModelEditor) << QVariant(QVariantList{1, 2, 3, 4, 5}) << QVariant::fromValue(loss);
    // The quantity travels as a plain int, both when written and when read.
    QTest::newRow("quantity") << int(WidgetQuantityComboBox) << QVariant(int(QuantityTorque))
                              << QVariant(int(QuantityTorque));
    QTest::newRow("argument") << int(WidgetArgumentWidget) << QVariant(QString("channel:roller_1_speed"))
                              << QVariant(QString("channel:roller_1_speed"));
}

void TestDynoSetting::valueRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariant, written);
    QFETCH(QVariant, expected);

    std::unique_ptr<QWidget> editor(makeEditor(type));
    DynoSetting s("k_%1", "L %1", editor.get(), DynoSettingWidgetType(type), 0, 0);
    s.setValue(written);
    const QVariant value = s.getValue();
    // Compared before the value because QVariant converts between number types when comparing: 7.0
    // and 7 would pass as equal, and a spin box giving a double would go unnoticed.
    QCOMPARE(value.metaType(), expected.metaType());
    // A unit box may convert to its shown unit and back, so doubles get a small tolerance here.
    if (expected.metaType() == QMetaType::fromType<double>())
        VARNIX_FUZZY_COMPARE_D(value.toDouble(), expected.toDouble(), 1e-9);
    else
        QCOMPARE(value, expected);
}

void TestDynoSetting::unitBoxGivesSIWhateverTheShownUnit()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed);
    // Enough decimals to keep the rounding of the shown number below the tolerance of 1e-6.
    box.setDecimals(7);
    box.setUnitByName("km/h");
    QCOMPARE(box.unitName(), QString("km/h"));
    box.setValue(100.0); // as the user types it
    DynoSetting s("maxSpeed", "Max speed", &box, WidgetSpinBoxWithUnit, 0, 0);
    // The box is set in its shown unit but the setting reads SI: 100 km/h / 3.6 is about 27.78
    // m/s.
    VARNIX_FUZZY_COMPARE_D(s.getValue().toDouble(), 100.0 / 3.6, 1e-6);

    // Written in SI, shown in the chosen unit.
    s.setValue(20.0);
    // The other direction: 20 m/s * 3.6 = 72 km/h, so the user's choice of unit survives a write.
    VARNIX_FUZZY_COMPARE_D(box.value(), 72.0, 1e-6);
    VARNIX_FUZZY_COMPARE_D(s.getValue().toDouble(), 20.0, 1e-6);
}

void TestDynoSetting::unknownWidgetType()
{
    QWidget editor;
    // The lookup gives null for a type without an entry, and that is what getValue and setValue
    // have to cope with below.
    QVERIFY(!dynoSettingKind(WidgetNone));
    QVERIFY(!dynoSettingKind(DynoSettingWidgetType(10)));
    DynoSetting s("odd", "Odd", &editor, DynoSettingWidgetType(12), 0, 0);
    // ignoreMessage also makes the test fail when the message does not come, so it checks the
    // logging too. It covers one message and has to be set before the call that logs it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("widget not supported"));
    QVERIFY(!s.getValue().isValid());
    // An invalid QVariant converts to 0, so a caller that does not check validity gets zero.
    QCOMPARE(s.getValue().toInt(), 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("widget not supported"));
    s.setValue(5); // changes nothing and does not crash
}

void TestDynoSetting::kindTable_data()
{
    // Enum values are passed as int, which spares them a metatype declaration of their own.
    // Several kinds share a stored form: a check box holds a bool but is stored as Int32, just as
    // a combo box index is.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("storedForm"); // the run file's encoding of the kind
    QTest::addColumn<QVariant>("value");
    using F = DynoSettingStoredForm;
    QTest::newRow("spin box") << int(WidgetSpinBox) << int(F::Int32) << QVariant(7);
    QTest::newRow("double spin box") << int(WidgetDoubleSpinBox) << int(F::Double) << QVariant(0.5);
    QTest::newRow("unit spin box") << int(WidgetSpinBoxWithUnit) << int(F::Double) << QVariant(2.5);
    QTest::newRow("line edit") << int(WidgetLineEdit) << int(F::Text) << QVariant(QStringLiteral("Hall"));
    QTest::newRow("combo box") << int(WidgetComboBox) << int(F::Int32) << QVariant(1);
    QTest::newRow("check box") << int(WidgetCheckBox) << int(F::Int32) << QVariant(true);
    QTest::newRow("point vector") << int(WidgetPointVectorEditor) << int(F::PointList)
                                  << QVariant::fromValue(QList<QPointF>{{0, 1}, {2, 3}});
    QTest::newRow("loss model") << int(WidgetLossModelEditor) << int(F::DoubleList)
                                << QVariant::fromValue(QList<double>{1, 2, 3, 4, 5});
    QTest::newRow("quantity combo box") << int(WidgetQuantityComboBox) << int(F::Int32) << QVariant(int(QuantitySpeed));
    QTest::newRow("argument") << int(WidgetArgumentWidget) << int(F::Text) << QVariant(QStringLiteral("null:"));
}

void TestDynoSetting::kindTable()
{
    QFETCH(int, type);
    QFETCH(int, storedForm);
    QFETCH(QVariant, value);
    const DynoSettingKind_t* kind = dynoSettingKind(DynoSettingWidgetType(type));
    QVERIFY(kind);
    // The entry must carry the type it was asked for, which catches a table whose rows are out of
    // step with the enum.
    QCOMPARE(int(kind->type), type);
    QCOMPARE(int(kind->storedForm), storedForm);

    QWidget parent;
    DynoSettingEditorSpec_t spec;
    spec.parent = &parent;
    // Wide enough for the numbers in the rows, so a write is not clamped and read gives back the
    // same value.
    spec.minimum = -100;
    spec.maximum = 100;
    const QStringList options{QStringLiteral("a"), QStringLiteral("b")};
    // The spec holds a pointer to the list, so the list must live at least until create has run.
    // Two options are the least that work, as the combo box row writes index 1.
    spec.options = &options;
    // The test does not delete the editor; it relies on the parent given in the spec for that.
    QWidget* editor = kind->create(spec);
    QVERIFY(editor);
    QVERIFY(kind->write(editor, value));
    QCOMPARE(kind->read(editor), value);
    // A stand-in is no editor of any kind.
    QWidget standIn;
    // A widget of the wrong class is turned down by both functions: read gives an invalid variant
    // and write gives false, instead of a cast to a class the widget does not have.
    QVERIFY(!kind->read(&standIn).isValid());
    QVERIFY(!kind->write(&standIn, value));
}

void TestDynoSetting::getWidgetChecksKind()
{
    QSpinBox box;
    DynoSetting s("count", "Count", &box, WidgetSpinBox, 0, 0);
    QCOMPARE(s.getWidget<QSpinBox>(WidgetSpinBox), &box);

    // Given as plain text and not as a regular expression, so the whole message has to match, down
    // to the number at its end.
    QTest::ignoreMessage(QtDebugMsg,
                         "DynoSetting::getWidget: setting has different widget type than requested. "
                         "Should be: 0");
    QCOMPARE(s.getWidget<QComboBox>(WidgetComboBox), nullptr);
}

void TestDynoSetting::getWidgetOnStandInEditorGivesNull()
{
    // A plain widget stands in when no editor of the kind could be made; asking
    // for the kind must not hand out a wrongly typed pointer.
    QWidget standIn;
    DynoSetting s("curve_%1", "Curve", &standIn, WidgetPointVectorEditor, 0, 0);
    // Here the requested type does match the setting's type, and it is the class of the widget
    // that does not. Comparing the types alone would therefore let this through.
    QCOMPARE(s.getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor), nullptr);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no editor of widget type"));
    QVERIFY(!s.getValue().isValid());
}

void TestDynoSetting::controllerHook_data()
{
    // The first loop has the kinds whose change signal can drive the controller: offset 0 connects
    // nothing and any other offset, here 12, connects one receiver. The second loop has the kinds
    // that cannot be hooked, where an offset other than 0 leads to a log line instead.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("receivers");    // -1: the editor does not count
    QTest::addColumn<bool>("unsupported"); // the log line is expected

    for (int type : {int(WidgetSpinBox), int(WidgetDoubleSpinBox), int(WidgetSpinBoxWithUnit), int(WidgetComboBox),
                     int(WidgetCheckBox)}) {
        QTest::addRow("type %d offset 0", type) << type << 0 << 0 << false;
        QTest::addRow("type %d offset 12", type) << type << 12 << 1 << false;
    }
    for (int type : {int(WidgetLineEdit), int(WidgetPointVectorEditor), int(WidgetLossModelEditor),
                     int(WidgetQuantityComboBox), int(WidgetArgumentWidget)}) {
        QTest::addRow("type %d offset 0", type) << type << 0 << -1 << false;
        QTest::addRow("type %d offset 12", type) << type << 12 << -1 << true;
    }
}

void TestDynoSetting::controllerHook()
{
    QFETCH(int, type);
    QFETCH(int, offset);
    QFETCH(int, receivers);
    QFETCH(bool, unsupported);

    std::unique_ptr<QWidget> editor(makeEditor(type));
    // An editor may have receivers of its own from its construction, so the test looks at the
    // difference and not at the plain count.
    const int before = receiverCount(editor.get());
    // Set up before the setting exists, because the constructor is what makes the connection and
    // logs.
    if (unsupported)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("trying to connect not supported interface setting type"));
    {
        // The block ends the setting's life while the editor stays, so that the count afterwards
        // shows whether the connection was removed.
        DynoSetting s("k", "L", editor.get(), DynoSettingWidgetType(type), 0, offset);
        QCOMPARE(s.controllerOffset, offset);
        if (receivers >= 0)
            QCOMPARE(receiverCount(editor.get()) - before, receivers);
    }
    // The setting is gone, the editor lives on without the connection.
    if (receivers >= 0)
        QCOMPARE(receiverCount(editor.get()), before);
}

VARNIX_TEST_MAIN(TestDynoSetting)
#include "tst_dynosetting.moc"
