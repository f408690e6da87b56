/*
 * Checks the manager that builds editor rows bound to plain variables by address. Building a row
 * shows the value and keeps a backup of it but writes nothing; an edit in the widget writes the
 * variable and emits signal_parametersChanged; slot_restoreBackups() writes the build-time values
 * back. The tests follow that path for number, text, choice, unit, CAN and whole-object rows,
 * mostly by setting the widget and comparing the bound variable. Context menus are driven by a
 * timer, because they block the caller while open. Settings, units and channels are global state
 * prepared once in initTestCase().
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "channels/AbstractChannel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RawArgument.h"
#include "channels/RunChannel.h"
#include "dyno/editors/BasicArgumentWidget.h"
#include "lib/Units.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterEditorManager.h"
#include "tables/ParameterRow.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/can/CanDataHexEdit.h"
#include "widgets/can/CanMaskLineEdit.h"
#include "widgets/can/HexDecEdit.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

// A row takes only a value of its own type: a wrong pairing of editor and row does not compile.
template<typename T, typename V> constexpr bool rowTakes = requires(ParameterRow<T>* row, V value)
{
    // The concept is false when this call does not compile, without breaking the build. C++ would
    // convert int to double by itself, so the negative assertions below hold only while write()
    // rejects implicit conversions.
    row->write(value);
};
static_assert(rowTakes<int, int> && rowTakes<double, double> && rowTakes<quint32, quint32>);
// A silent conversion here would lose data: 2.5 written to an int row would become 2, and a
// negative int in a quint32 row would wrap to a large number.
static_assert(!rowTakes<int, double> && !rowTakes<double, int> && !rowTakes<quint32, int>);
static_assert(!rowTakes<quint64, qint64> && !rowTakes<QString, QByteArray> && !rowTakes<bool, int>);

// A channel whose name is its own field, as the user channel kinds keep it.
class NamedChannel : public AbstractChannel
{
    Q_OBJECT
public:
    // Public, so that a test can read the stored name directly and not through name().
    QString channelName;
    QString name() const override { return channelName; }
    void setName(const QString& n) override { channelName = n; }
};

// The fields of a small definition, one of each bound kind.
struct Fields_t
{
    // The struct is copied before the edits to get reference values. That copy covers the fields
    // but not the NamedChannel and GamepadEvent objects, which the tests compare by text.
    int choice = 1;
    int number = 7;
    int offsetNumber = 0;
    double real = 2.5;
    // 1000 rpm in rad/s: 1000 * 2 * pi / 60 = 104.7197...
    double si = 104.71975511965977;
    ParameterEditorManager::ValueAndUnit valueUnit{10.0, nullptr};
    bool flag = true;
    QString text = QStringLiteral("text");
    QString longText = QStringLiteral("line 1\nline 2");
    QByteArray bytes = QByteArray("AT\r");
    Quantity quantity = QuantityPower;
    const Unit* unit = nullptr;
    QMap<qint32, QString> labels{{0, QStringLiteral("OK")}, {1, QStringLiteral("Error")}};
    QColor color = QColor(10, 20, 30);
    QKeySequence keys = QKeySequence(Qt::Key_F5);
};

using Builder = std::function<QComboBox*(ParameterEditorManager&, int*)>;

// Maps a name to a builder, so that a data row can select the editor by text. Builders that take a
// label and an int pointer and return the combo box fit in here. An unknown name gives an empty
// function from value(), and calling that throws.
QMap<QString, Builder> choiceBuilders()
{
    using M = ParameterEditorManager;
    // Takes a pointer to a member function and binds it later to the manager of the running test,
    // with a fixed label because the label plays no part in these checks.
    const auto wrap = [](QComboBox* (M::*f)(const QString&, int*)) {
        return Builder([f](M& m, int* v) { return (m.*f)(QStringLiteral("row"), v); });
    };
    return {{"sampling", wrap(&M::addSamplingModeEditor)},
            {"parity", wrap(&M::addParityEditor)},
            {"stopBits", wrap(&M::addStopBitsEditor)},
            {"flowControl", wrap(&M::addFlowControlEditor)},
            {"interfaceType", wrap(&M::addInterfaceTypeEditor)},
            {"endianness", wrap(&M::addEndiannessEditor)},
            {"signedness", wrap(&M::addSignednessEditor)},
            {"lineEnding", wrap(&M::addLineEndingEditor)},
            {"replyFormat", wrap(&M::addReplyFormatEditor)},
            {"commandFormat", wrap(&M::addCommandFormatEditor)},
            {"modbusFunction", wrap(&M::addModbusFunctionEditor)},
            {"valueType", wrap(&M::addValueTypeEditor)},
            {"valueSize", wrap(&M::addValueSizeEditor)},
            {"byteOrder", wrap(&M::addByteOrderEditor)},
            {"setModify", wrap(&M::addSetModifyEditor)},
            {"udsPriority", wrap(&M::addUdsPriorityEditor)},
            {"vehicleParameter", wrap(&M::addVehicleParameterEditor)}};
}

// Picks the entry of the next popup menu with that text (none: closes it).
void chooseInNextMenu(const QString& text, QStringList* entries)
{
    // Must be called before the menu is opened. The menu's own event loop blocks the test, and
    // this timer fires inside that loop. The text is captured by value because the function has
    // returned by then; entries is a pointer and must still be alive.
    QTimer::singleShot(50, [text, entries]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        // Goes through all actions even after a match, so that the caller gets the full list of
        // entries in menu order.
        for (QAction* action : menu->actions()) {
            *entries << action->text();
            if (action->text() == text)
                chosen = action;
        }
        if (!chosen) {
            // Without this the menu would stay open and the blocked caller would not return.
            menu->close();
            return;
        }
        // Return triggers the active action, so the entry has to be made active first.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

} // namespace

class TestParameterEditorManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The temporary home comes before the first use of MySettings, so the settings are brought
        // up with it already in place. The member keeps it alive for the whole run.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
        channels.initChannels();
    }

    void buildingWritesNothing()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        // Attached before the first builder runs, so that a signal sent during construction would
        // be counted too.
        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);

        Fields_t f;
        f.unit = Units::getUnit(QuantityPower, QStringLiteral("kW"));
        f.valueUnit.second = Units::getUnit(QuantityTorque, QString());
        NamedChannel channel;
        channel.channelName = QStringLiteral("rpm");
        GamepadEvent pad(nullptr, GamepadEvent::pressMode);
        pad.fromString(QStringLiteral("1:3:+"));
        // Taken after the units are filled in, since the later comparison covers the unit pointers
        // as well.
        const Fields_t before = f;

        manager.addComboBoxEditor("combo", &f.choice, {{0, "zero"}, {1, "one"}});
        // 7 lies outside 0 to 5, so the spin box shows 5. The double row below does the same with
        // 2.5 in a range of 0 to 1. Both variables must keep their values until the user edits
        // them.
        manager.addIntEditor("int", &f.number, 0, 5); // shown clamped, not written
        manager.addIntWithOffsetEditor("offset", &f.offsetNumber, 1, 10);
        manager.addDoubleEditor("double", &f.real, 0, 1, 2);
        manager.addValueWithUnitEditor("si", &f.si, QuantityRotationalSpeed,
                                       Units::getUnit(QuantityRotationalSpeed, QStringLiteral("rpm")), 0, 1e6, 1);
        manager.addValueAndUnitEditor("pair", &f.valueUnit, QuantityTorque, -1e6, 1e6, 2);
        manager.addBoolEditor("bool", &f.flag);
        manager.addLineEditor("line", &f.text);
        manager.addSerialPortEditor("port", &f.text);
        manager.addPlainTextEditor("plain", &f.longText);
        manager.addByteArrayEditor("bytes", &f.bytes);
        manager.addChildChannelNameEditor("name", &channel);
        manager.addQuantityEditor("quantity", &f.quantity);
        manager.addUnitEditor("unit", &f.unit, QuantityPower);
        manager.addEnumLabelsEditor("labels", &f.labels);
        manager.addColorEditor("color", &f.color);
        manager.addShortcutEditor("keys", &f.keys);
        manager.addGamepadEventEditor("pad", &pad);
        manager.addLayoutLine();
        manager.addSamplingModeEditor("sampling", &f.choice);

        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.choice, before.choice);
        QCOMPARE(f.number, 7);
        QCOMPARE(f.real, 2.5);
        QCOMPARE(f.si, before.si);
        QCOMPARE(f.valueUnit, before.valueUnit);
        QCOMPARE(f.text, before.text);
        QCOMPARE(f.bytes, before.bytes);
        QCOMPARE(f.quantity, before.quantity);
        QCOMPARE(f.unit, before.unit);
        QCOMPARE(f.labels, before.labels);
        QCOMPARE(f.color, before.color);
        QCOMPARE(channel.channelName, QStringLiteral("rpm"));
        QCOMPARE(pad.toString(), QStringLiteral("1:3:+"));
        // Eighteen editors before the separator and one after it make 19 backups. The separator
        // has no value and so no backup, but it takes a form row, which gives 20 rows.
        QCOMPARE(manager.backupList().size(), 19);
        // One labelled row per builder, the separator spanning.
        QCOMPARE(form->rowCount(), 20);
        QCOMPARE(qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
                 QStringLiteral("combo"));
        // Rows count from 0, so the separator after eighteen editors is row 18.
        QVERIFY(form->itemAt(18, QFormLayout::SpanningRole));
    }

    void choiceLists_data()
    {
        // Each row names a builder, a start value that the list contains, the entry to pick and
        // the number it must store. Start and result differ in each row, because picking the entry
        // already shown would send no change.
        QTest::addColumn<QString>("builder");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("written");
        // The stored code is not a count of stop bits: one and a half is stored as 3, while two is
        // stored as 2.
        QTest::newRow("stop bits one and half") << "stopBits" << 1 << "One and half stop" << 3;
        QTest::newRow("stop bits two") << "stopBits" << 1 << "Two stop" << 2;
        // CR, CRLF and none are stored as 0, 1 and 2. These numbers, not the texts, end up in the
        // bound variable, so renumbering an entry changes the meaning of values already stored.
        QTest::newRow("line ending CR") << "lineEnding" << 2 << "CR" << 0;
        QTest::newRow("line ending CRLF") << "lineEnding" << 0 << "CRLF" << 1;
        QTest::newRow("line ending none") << "lineEnding" << 0 << "none" << 2;
        QTest::newRow("parity odd") << "parity" << 0 << "Odd parity" << 3;
        QTest::newRow("parity mark") << "parity" << 0 << "Mark parity" << 5;
        QTest::newRow("flow software") << "flowControl" << 0 << "Software control" << 2;
        QTest::newRow("tcp") << "interfaceType" << 0 << "TCP/IP" << 1;
        QTest::newRow("little endian") << "endianness" << 0 << "little endian" << 1;
        QTest::newRow("signed") << "signedness" << 0 << "signed" << 1;
        QTest::newRow("reply binary le") << "replyFormat" << 0 << "Binary little endian" << 3;
        QTest::newRow("command hex") << "commandFormat" << 0 << "Binary hexadecimal" << 1;
        QTest::newRow("modbus holding") << "modbusFunction" << 1 << "0x03 Read holding registers" << 3;
        QTest::newRow("modbus write register") << "modbusFunction" << 1 << "0x06 Write single register" << 6;
        QTest::newRow("float") << "valueType" << 0 << "Float" << 2;
        // Here the number is the size itself: 8 bytes in 4 registers of 2 bytes each store 8.
        QTest::newRow("8 bytes") << "valueSize" << 2 << "8 bytes (4 regs)" << 8;
        QTest::newRow("word swap") << "byteOrder" << 0 << "CDAB word swap" << 2;
        QTest::newRow("modify") << "setModify" << 0 << "Modify" << 1;
        // The stored number does not follow from the fraction shown: 1/1000 stores 12 and 1/10
        // stores 6.
        QTest::newRow("priority 1/1000") << "udsPriority" << 0 << "1/1000" << 12;
        QTest::newRow("priority 1/10") << "udsPriority" << 0 << "1/10" << 6;
        // "-" stores -1, which keeps 0 free for the first vehicle parameter.
        QTest::newRow("vehicle parameter none") << "vehicleParameter" << 0 << "-" << -1;
        // Converted from UTF-8 explicitly because the entry contains wave symbols outside ASCII.
        // The text must match the whole entry, symbols included, for findText() to find it.
        QTest::newRow("sampling interpolate") << "sampling" << 0 << QString::fromUtf8("interpolate ∿∿∿") << 1;
        QTest::newRow("sampling hold") << "sampling" << 1 << QString::fromUtf8("sample and hold ⋰⋱⋰⋱⋰⋱") << 0;
    }

    void choiceLists()
    {
        QFETCH(QString, builder);
        QFETCH(int, initial);
        QFETCH(QString, entry);
        QFETCH(int, written);
        QWidget parent;
        ParameterEditorManager manager(&parent);
        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        int value = initial;
        QComboBox* box = choiceBuilders().value(builder)(manager, &value);
        // The entry is looked up by its data, not by its position. This also proves that the start
        // value is in the list, so the test does not begin on the fallback entry.
        QCOMPARE(box->currentData().toInt(), initial);
        const int index = box->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        box->setCurrentIndex(index);
        QCOMPARE(value, written);
        // One pick must give one signal, not one for the index and another for the write.
        QCOMPARE(changed.count(), 1);
    }

    void unmatchedChoiceShowsTheFirstEntry()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        // No stop bits entry has the code 99, so the box falls back to its first entry while the
        // variable keeps 99.
        int value = 99;
        QComboBox* box = manager.addStopBitsEditor("stop", &value);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(value, 99);
        // The box is already at index 0, so Qt reports no change and nothing is written. The
        // unknown value survives until a different entry is picked.
        box->setCurrentIndex(0);
        QCOMPARE(value, 99);
        QCOMPARE(changed.count(), 0);
        box->setCurrentIndex(2);
        QCOMPARE(value, 2);
    }

    void vehicleParameterList()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        int value = -1;
        QComboBox* box = manager.addVehicleParameterEditor("vp", &value);
        // "-" plus 23 vehicle parameters. An entry's data is its position minus one, so the last
        // entry, at 23, stores 22.
        QCOMPARE(box->count(), 24);
        QCOMPARE(box->currentText(), QStringLiteral("-"));
        const RunChannel* first = channels.getVehicleParameterChannel(0);
        QVERIFY(first && first->setup);
        QCOMPARE(first->setup->getDisplayName(), QStringLiteral("VP Engine speed"));
        // The channel is called "VP Engine speed", and the list drops the "VP " in front.
        QCOMPARE(box->itemText(1), QStringLiteral("Engine speed"));
        // Names without the prefix keep their first letters.
        QCOMPARE(box->itemText(6), QStringLiteral("Intake air temp."));
        QCOMPARE(box->itemData(23).toInt(), 22);
    }

    void numbers()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        // The row shows the stored number plus the offset: 0 appears as 1, and a shown 5 is stored
        // as 4. The limits 1 to 16 apply to the shown number.
        int offset = 0;
        QSpinBox* offsetBox = manager.addIntWithOffsetEditor("channel", &offset, 1, 16);
        QCOMPARE(offsetBox->value(), 1);
        offsetBox->setValue(5);
        QCOMPARE(offset, 4);

        int bits = 8;
        QSpinBox* bitsBox = manager.addDataBitsEditor("bits", &bits);
        QCOMPARE(bitsBox->minimum(), 5);
        QCOMPARE(bitsBox->maximum(), 8);
        int baud = 9600;
        QSpinBox* baudBox = manager.addBaudRateEditor("baud", &baud);
        QCOMPARE(baudBox->minimum(), 10);
        QCOMPARE(baudBox->maximum(), std::numeric_limits<int>::max());
        // The step grows with the value, about 100 at 9600 baud, which keeps stepping usable over
        // a range that goes up to the largest int.
        QCOMPARE(baudBox->stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);

        double si = 104.71975511965977; // 1000 rpm
        SpinBoxWithUnit* speed
            = manager.addValueWithUnitEditor("speed", &si, QuantityRotationalSpeed,
                                             Units::getUnit(QuantityRotationalSpeed, QStringLiteral("rpm")), 0, 1e6, 0);
        QCOMPARE(speed->value(), 1000.0);
        speed->setValue(3000);
        // The box shows rpm but the variable holds rad/s: 3000 * 2 * pi / 60 = 314.159... The
        // comparison allows a small rounding difference from the conversion.
        VARNIX_FUZZY_COMPARE_D(si, 314.15926535897933, 1e-12);

        ParameterEditorManager::ValueAndUnit pair{1.0, Units::getUnit(QuantityDistance, QStringLiteral("m"))};
        SpinBoxWithUnit* distance = manager.addValueAndUnitEditor("distance", &pair, QuantityDistance, 0, 100, 3);
        // The unit is switched first, so that the 2500 below counts as millimetres.
        distance->slot_setUnit(Units::getUnit(QuantityDistance, QStringLiteral("mm")));
        distance->setValue(2500);
        QCOMPARE(pair.second->name, QStringLiteral("mm"));
        // The number is kept in metres whatever unit is shown, and the pair remembers the chosen
        // unit beside it. 2500 mm gives 2.5. The upper limit of 100 cannot be meant in the shown
        // unit, or 2500 would have been cut to 100.
        VARNIX_FUZZY_COMPARE_D(pair.first, 2.5, 1e-12);
    }

    void baudRateMenu()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        int baud = 9600;
        QSpinBox* box = manager.addBaudRateEditor("baud", &baud);
        QStringList entries;
        chooseInNextMenu(QStringLiteral("115200"), &entries);
        // Sends the signal a right click would cause. The call returns once the menu has closed,
        // so the checks can follow directly.
        emit box->customContextMenuRequested(QPoint(2, 2));
        QCOMPARE(entries, (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(box->value(), 115200);
        QCOMPARE(baud, 115200);
        // The helper appends, so the list is emptied before it is used again.
        entries.clear();
        chooseInNextMenu(QString(), &entries);
        emit box->customContextMenuRequested(QPoint(2, 2));
        // The empty text matches no entry, so the helper closes the menu, and closing it without a
        // choice must leave the rate as it was.
        QCOMPARE(baud, 115200);
    }

    void serialPortMenu_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("written");
        // With no ports or no choice, the text already in the field has to stay.
        QTest::newRow("no port") << QStringList{} << QString() << QStringLiteral("ttyS0");
        QTest::newRow("second port") << QStringList{"ttyUSB0", "ttyUSB1"} << "ttyUSB1"
                                     << "ttyUSB1";
        QTest::newRow("closed without choice") << QStringList{"ttyUSB0"} << QString() << QStringLiteral("ttyS0");
    }

    void serialPortMenu()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, choice);
        QFETCH(QString, written);
        // Replaces the real port search so that the result does not depend on the machine. The
        // lister is shared by all managers, hence the old one is kept and put back at the end.
        const auto previous = ParameterEditorManager::setPortLister([ports]() { return ports; });
        QWidget parent;
        ParameterEditorManager manager(&parent);
        QString port = QStringLiteral("ttyS0");
        QLineEdit* edit = manager.addSerialPortEditor("port", &port);
        QStringList entries;
        chooseInNextMenu(choice, &entries);
        emit edit->customContextMenuRequested(QPoint(2, 2));
        // The menu must offer exactly what the lister returned, in the same order.
        QCOMPARE(entries, ports);
        QCOMPARE(port, written);
        ParameterEditorManager::setPortLister(previous);
    }

    void byteArrayKeepsEveryByte()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        // The first two bytes would be one character in UTF-8, and 0xFF is not valid UTF-8 at all.
        // The explicit length takes exactly four bytes.
        QByteArray bytes("\xc3\xa9\xff\x01", 4);
        const QByteArray original = bytes;
        QLineEdit* edit = manager.addByteArrayEditor("command", &bytes);
        // Latin-1 maps each byte from 0 to 255 to one character, so four bytes become four
        // characters and can be turned back without loss.
        QCOMPARE(edit->text(), QString::fromLatin1(original));
        edit->setText(edit->text() + QStringLiteral("A"));
        QCOMPARE(bytes, original + "A");
        edit->setText(edit->text().chopped(1));
        QCOMPARE(bytes, original);
        edit->setText(QStringLiteral("x€"));
        // The euro sign has no place in Latin-1, so it is stored as a question mark.
        QCOMPARE(bytes, QByteArray("x?"));
    }

    void restoreWritesBuildTimeValues()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        Fields_t f;
        f.unit = Units::getUnit(QuantityPower, QStringLiteral("kW"));
        f.valueUnit.second = Units::getUnit(QuantityTorque, QStringLiteral("Nm"));
        NamedChannel channel;
        channel.channelName = QStringLiteral("rpm");
        GamepadEvent pad(nullptr, GamepadEvent::pressMode);
        pad.fromString(QStringLiteral("1:3:+"));
        // Reference for the restore, taken while each field still holds its build-time value.
        const Fields_t before = f;

        auto* combo = manager.addParityEditor("parity", &f.choice);
        auto* number = manager.addIntEditor("int", &f.number, 0, 100);
        auto* real = manager.addDoubleEditor("real", &f.real, 0, 100, 2);
        auto* pair = manager.addValueAndUnitEditor("pair", &f.valueUnit, QuantityTorque, -1e6, 1e6, 2);
        auto* flag = manager.addBoolEditor("flag", &f.flag);
        auto* line = manager.addLineEditor("line", &f.text);
        auto* plain = manager.addPlainTextEditor("plain", &f.longText);
        auto* bytes = manager.addByteArrayEditor("bytes", &f.bytes);
        auto* name = manager.addChildChannelNameEditor("name", &channel);
        auto* quantity = manager.addQuantityEditor("quantity", &f.quantity);
        auto* unit = manager.addUnitEditor("unit", &f.unit, QuantityPower);
        auto* labels = manager.addEnumLabelsEditor("labels", &f.labels);
        auto* color = manager.addColorEditor("color", &f.color);
        auto* keys = manager.addShortcutEditor("keys", &f.keys);
        auto* gamepad = manager.addGamepadEventEditor("pad", &pad);

        // Edited twice where it matters.
        combo->setCurrentIndex(3);
        // The second edit starts from a changed value. A backup taken at edit time would now hold
        // the result of the first edit, and restoring would give that instead of 1. The number row
        // checks the same with 50 and 60.
        combo->setCurrentIndex(4);
        number->setValue(50);
        number->setValue(60);
        real->setValue(9.5);
        // Changes both halves of the pair: the unit becomes kNm and the value 3 kNm. The restore
        // has to bring back 10 and Nm together.
        pair->slot_setUnit(Units::getUnit(QuantityTorque, QStringLiteral("kNm")));
        pair->setValue(3);
        flag->setChecked(false);
        line->setText(QStringLiteral("other"));
        plain->setPlainText(QStringLiteral("changed"));
        bytes->setText(QStringLiteral("ATZ"));
        name->setText(QStringLiteral("speed"));
        quantity->setQuantity(QuantityTemperature);
        unit->setUnitByName(QStringLiteral("W"));
        // One label per line, written as number=text. The new text replaces the whole map, so 0
        // and 1 have to come back from the backup.
        labels->setPlainText(QStringLiteral("5=Five"));
        color->setColor(Qt::red);
        // Sends the capture widgets' result signals directly, which avoids recording a real key
        // press or gamepad input.
        emit keys->signal_sequenceChanged(QKeySequence(Qt::Key_F9));
        emit gamepad->signal_eventChanged(QStringLiteral("2:1:-"));
        // The entry at index 4 of the parity list stores 5, so the data and not the index is
        // written.
        QCOMPARE(f.choice, 5);
        QCOMPARE(f.quantity, QuantityTemperature);
        QCOMPARE(f.labels.value(5), QStringLiteral("Five"));
        QCOMPARE(f.keys, QKeySequence(Qt::Key_F9));
        QCOMPARE(pad.toString(), QStringLiteral("2:1:-"));
        QCOMPARE(channel.channelName, QStringLiteral("speed"));

        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        manager.slot_restoreBackups();
        // Fifteen rows are written back, but listeners get one signal for the whole restore.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.choice, before.choice);
        QCOMPARE(f.number, before.number);
        QCOMPARE(f.real, before.real);
        QCOMPARE(f.valueUnit, before.valueUnit);
        QCOMPARE(f.flag, before.flag);
        QCOMPARE(f.text, before.text);
        QCOMPARE(f.longText, before.longText);
        QCOMPARE(f.bytes, before.bytes);
        QCOMPARE(f.quantity, before.quantity);
        QCOMPARE(f.unit, before.unit);
        QCOMPARE(f.labels, before.labels);
        QCOMPARE(f.color, before.color);
        QCOMPARE(f.keys, before.keys);
        QCOMPARE(pad.toString(), QStringLiteral("1:3:+"));
        QCOMPARE(channel.channelName, QStringLiteral("rpm"));
        // The editors keep showing the edits; a second restore writes the same again.
        QCOMPARE(line->text(), QStringLiteral("other"));
        // Changes the variable behind the editor's back. The second restore must still find its
        // backup, so the first one may not use it up.
        f.text = QStringLiteral("again");
        manager.slot_restoreBackups();
        QCOMPARE(f.text, before.text);
    }

    void canAndHexRows()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        int number = 0x12;
        // The id has more than 11 bits, so it needs the extended 29-bit form.
        int canId = 0x18DAF110;
        quint32 mask = 0x7FF;
        quint64 data = 0x0123456789ABCDEFull;
        HexDecEdit* numberEdit = manager.addHexNumberEditor("number", &number);
        HexDecEdit* idEdit = manager.addCanIdEditor("id", &canId);
        CanMaskLineEdit* maskEdit = manager.addCanMaskEditor("mask", &mask);
        CanDataHexEdit* dataEdit = manager.addCanDataEditor("data", &data);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(form->rowCount(), 4);
        QCOMPARE(numberEdit->number(), 0x12u);
        QCOMPARE(idEdit->number(), 0x18DAF110u);
        QCOMPARE(maskEdit->mask(), 0x7FFu);
        QCOMPARE(dataEdit->data(), 0x0123456789ABCDEFull);

        numberEdit->setNumber(0xBEEF);
        // The largest 29-bit id, with all its bits set.
        idEdit->setNumber(0x1FFFFFFF);
        // All 32 bits set give 4294967295, which does not fit in a signed int. This row therefore
        // binds a quint32.
        maskEdit->setMask(0xFFFFFFFFu);
        // All 64 bits but the last. A detour through double would round this value, since a double
        // holds 53 significant bits, and a signed type would make it negative.
        dataEdit->setText(QStringLiteral("FFFFFFFFFFFFFFFE"));
        QCOMPARE(number, 0xBEEF);
        QCOMPARE(canId, 0x1FFFFFFF);
        QCOMPARE(mask, 4294967295u);
        QCOMPARE(data, 0xFFFFFFFFFFFFFFFEull);
        // One signal for each of the four edits, including those made through the setters and not
        // by typing.
        QCOMPARE(changed.count(), 4);

        manager.slot_restoreBackups();
        QCOMPARE(number, 0x12);
        QCOMPARE(canId, 0x18DAF110);
        QCOMPARE(mask, 0x7FFu);
        QCOMPARE(data, 0x0123456789ABCDEFull);
    }

    void twoRowsOnOneAddressRestoreTheLaterBackup()
    {
        QWidget parent;
        ParameterEditorManager manager(&parent);
        int value = 1;
        QSpinBox* first = manager.addIntEditor("a", &value, 0, 100);
        first->setValue(5);
        // Built after the first edit, so this row backs up 5 while the first row backed up 1.
        QSpinBox* second = manager.addIntEditor("b", &value, 0, 100);
        second->setValue(7);
        manager.slot_restoreBackups();
        // The result is the 5 from the later row, not the original 1. Two rows on one variable
        // therefore undo only as far as the state in which the second was built.
        QCOMPARE(value, 5);
    }

    void restoreWholeObjects()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;

        ChannelSetup setup;
        setup.key = QStringLiteral("I_test");
        setup.displayName = QStringLiteral("Test");
        setup.slot_setQuantity(QuantityPower);
        setup.warningHigh = 5000;
        ChannelSetupWidget* widget = manager.addEditor(&setup, true, true);
        QCOMPARE(manager.setupWidget(), widget);
        // The quantity can be edited with these flags; withoutLayout() passes false for both and
        // expects it disabled.
        QVERIFY(widget->quantityEditor()->isEnabled());
        QCOMPARE(form->rowCount(), 1);

        auto* gate = qobject_cast<RawArgument*>(setup.alarmGate);
        // alarmGate must really be a RawArgument; the cast gives null for any other class.
        QVERIFY(gate);
        RawArgument argument;
        argument.type = QStringLiteral("constant");
        argument.value = QStringLiteral("2");
        argument.unitType = QStringLiteral("0");
        auto* argumentWidget = qobject_cast<BasicArgumentWidget*>(manager.addArgumentEditor(&argument));
        QVERIFY(argumentWidget);
        QCOMPARE(argumentWidget->getTypeKeyAndSourceString(), QStringLiteral("constant:2"));

        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        widget->displayNameEditor()->setText(QStringLiteral("Renamed"));
        // Set in SI units, so the 5000 and 9000 compare directly with the field whatever unit the
        // widget shows.
        widget->warningHighEditor()->slot_setValueSI(9000);
        // The type is switched first, so that the text entered next is taken as a channel name and
        // not as a constant.
        argumentWidget->typeBox()->setCurrentIndex(BasicArgumentWidget::Channel);
        argumentWidget->valueEdit()->setText(QStringLiteral("engineSpeed"));
        QCOMPARE(argument.type, QStringLiteral("channel"));
        QCOMPARE(argument.value, QStringLiteral("engineSpeed"));
        // Only a lower bound: the four edits above need not each bring a signal of their own,
        // since the setup widget delays its announcements.
        QVERIFY(changed.count() >= 2);

        manager.slot_restoreBackups();
        QCOMPARE(setup.displayName, QStringLiteral("Test"));
        QCOMPARE(setup.warningHigh, 5000.0);
        QCOMPARE(setup.key, QStringLiteral("I_test"));
        // The argument is restored as a whole, so type and value match again. Putting back the
        // value alone would leave "2" as a channel name.
        QCOMPARE(argument.type, QStringLiteral("constant"));
        QCOMPARE(argument.value, QStringLiteral("2"));
    }

    void logicChannelRow()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        RawArgument argument;
        // The builder returns a more general type, so the cast is needed to reach the boxes.
        auto* widget = qobject_cast<BasicArgumentWidget*>(manager.addLogicChannelEditor("gate", &argument));
        QVERIFY(widget);
        QCOMPARE(widget->type(), int(BasicArgumentWidget::Channel));
        // A gate can only be a logic channel, so the choices of type and quantity are fixed and
        // hidden. The test asks isHidden() because the parent is never shown, and isVisible()
        // would be false for any child.
        QVERIFY(widget->typeBox()->isHidden());
        QVERIFY(widget->quantityBox()->isHidden());
        QCOMPARE(widget->quantityBox()->quantity(), QuantityLogic);
        // The argument was not given a type by the test. Building this row must leave it as
        // "channel", matching the fixed choice in the widget.
        QCOMPARE(argument.type, QStringLiteral("channel"));
        QCOMPARE(qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
                 QStringLiteral("gate"));
    }

    void flagRowFollowsAccessControl_data()
    {
        QTest::addColumn<bool>("manufacturer");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("shown");
        // The row needs both conditions: manufacturer mode on and access not locked.
        QTest::newRow("manufacturer, unlocked") << true << false << true;
        QTest::newRow("manufacturer, locked") << true << true << false;
        QTest::newRow("not manufacturer") << false << false << false;
    }

    void flagRowFollowsAccessControl()
    {
        QFETCH(bool, manufacturer);
        QFETCH(bool, locked);
        QFETCH(bool, shown);
        // The access manager is global, so its state is saved here and put back at the end for the
        // tests that follow.
        const bool oldMode = accessControlManager.manufacturerMode;
        const bool oldLocked = accessControlManager.locked;
        // Both flags are set before the row is built, because the builder decides then whether to
        // add it to the form.
        accessControlManager.manufacturerMode = manufacturer;
        accessControlManager.locked = locked;
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        bool lock = false;
        QCheckBox* box = manager.addFlagEditor("Access lock", &lock);
        QCOMPARE(form->rowCount(), shown ? 1 : 0);
        QCOMPARE(box->isHidden(), !shown);
        // The box stays bound to the variable even when it has no row. Edit and restore are
        // therefore checked for the hidden case too.
        box->setChecked(true);
        QVERIFY(lock);
        manager.slot_restoreBackups();
        QVERIFY(!lock);
        accessControlManager.manufacturerMode = oldMode;
        accessControlManager.locked = oldLocked;
    }

    void withoutLayout()
    {
        QWidget parent;
        // formLayout is left unset. An editor is still created and bound, which lets a caller
        // place the widget itself.
        ParameterEditorManager manager(&parent);
        int value = 3;
        QSpinBox* box = manager.addIntEditor("int", &value, 0, 10);
        box->setValue(4);
        QCOMPARE(value, 4);
        // Must be registered before the call it belongs to. Qt Test compares the text exactly and
        // fails the test when the message does not arrive.
        QTest::ignoreMessage(QtDebugMsg, "void ParameterEditorManager::addLayoutLine() Layout not set");
        manager.addLayoutLine();
        ChannelSetup setup;
        // The text contains the full signature, so a change to the parameters of addEditor() has
        // to be repeated here.
        QTest::ignoreMessage(QtDebugMsg,
                             "ChannelSetupWidget* ParameterEditorManager::addEditor(ChannelSetup*, bool, "
                             "bool, QHBoxLayout*) Layout not set");
        ChannelSetupWidget* widget = manager.addEditor(&setup, false, false);
        QVERIFY(widget);
        // The widget is created and remembered by the manager although there was no layout to put
        // it in.
        QCOMPARE(manager.setupWidget(), widget);
        QVERIFY(!widget->quantityEditor()->isEnabled());
    }
};

// NamedChannel and the test class both use Q_OBJECT in this source file, so the generated moc file
// is included after them.
VARNIX_TEST_MAIN(TestParameterEditorManager)
#include "tst_parametereditormanager.moc"
