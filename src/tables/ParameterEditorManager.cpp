/*
 * Builds parameter forms in which an editor writes each change straight into the caller's value.
 * The usual path is the same for many types: addRow binds a ParameterRow to the target, the widget
 * is filled, and only then is its change signal connected, so that filling writes nothing; the
 * connected lambda writes through the row and emits signal_parametersChanged. Operands, triggers
 * and channel setups are objects of their own, and their rows mainly serve the backup. The rows
 * are the shared state: slot_restoreBackups walks them and forgetBindings ends them. A plain
 * target must stay alive as long as its row.
 */
#include "tables/ParameterEditorManager.h"

#include "app/access/AccessControlManager.h"
#include "channels/AbstractArgument.h"
#include "channels/AbstractChannel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/editors/BasicArgumentWidget.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/Trigger.h"
#include "functions/TriggerWidget.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterRow.h"
#include "tables/RatioLabelTable.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/can/CanDataHexEdit.h"
#include "widgets/can/CanMaskLineEdit.h"
#include "widgets/can/HexDecEdit.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/LayoutLine.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <limits>

namespace ParameterEditorRows {

// One lister for the whole process, made on first use and shared by all managers. It is empty
// until setPortLister stores one.
ParameterEditorManager::PortLister& portLister()
{
    static ParameterEditorManager::PortLister lister;
    return lister;
}

// The operand editors speak the operand's text form ("type:source"); the
// operand itself is read and written through its XML attributes.
QString argumentText(const AbstractArgument* argument, QString* unitType, QString* unitName)
{
    // The operand is written into a throwaway element and its attributes are read back, so no
    // other access to its fields is needed. Type "constant" with value "5" becomes "constant:5".
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    argument->writeDomElement(element);
    // A missing type and the number 0 both mean an operand without a source. The text is then
    // empty, but the two unit strings are still filled in for the caller.
    QString type = element.attribute(QStringLiteral("type"));
    if (type.isEmpty() || type == QLatin1String("0"))
        type = QStringLiteral("null");
    *unitType = element.attribute(QStringLiteral("unitType"));
    *unitName = element.attribute(QStringLiteral("unit"));
    if (type == QLatin1String("null"))
        return QString();
    return type + QLatin1Char(':') + element.attribute(QStringLiteral("value"));
}

void showArgument(AbstractArgumentWidget* widget, const AbstractArgument* argument)
{
    QString unitType;
    QString unitName;
    const QString text = argumentText(argument, &unitType, &unitName);
    if (auto* basic = qobject_cast<BasicArgumentWidget*>(widget)) {
        // A missing or unreadable unitType leaves ok false, and a negative one is passed over too;
        // the quantity box then stays as it was. The quantity goes in before the unit, and the
        // source text comes last.
        bool ok = false;
        const int quantity = unitType.toInt(&ok);
        if (ok && quantity >= 0)
            basic->quantityBox()->setQuantity(quantity);
        if (!unitName.isEmpty())
            basic->unitBox()->setUnitByName(unitName);
    }
    widget->setFromTypeKeyAndSourceString(text);
}

// The way back from showArgument: the operand is written to an element, the attributes the editor
// knows are replaced, and the operand reads the whole element again.
void writeArgument(AbstractArgument* argument, const AbstractArgumentWidget* widget)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    argument->writeDomElement(element); // keeps what the editor does not show
    const QString text = widget->getTypeKeyAndSourceString();
    // Only the first colon separates, so "constant:1:2" gives the type "constant" and the value
    // "1:2". A text with no colon, or with nothing before it, makes a null operand with an empty
    // value.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString type = colon > 0 ? text.left(colon) : QStringLiteral("null");
    element.setAttribute(QStringLiteral("type"), type);
    element.setAttribute(QStringLiteral("value"), colon > 0 ? text.mid(colon + 1) : QString());
    if (const auto* basic = qobject_cast<const BasicArgumentWidget*>(widget)) {
        // Only a constant carries a unit. For other types the attribute has to be removed, because
        // the element began as a copy of the old operand and would otherwise hand its former unit
        // on.
        element.setAttribute(QStringLiteral("unitType"), QString::number(int(basic->quantityBox()->quantity())));
        if (type == QLatin1String("constant") && basic->unitBox()->getUnit())
            element.setAttribute(QStringLiteral("unit"), basic->unitBox()->getUnit()->name);
        else
            element.removeAttribute(QStringLiteral("unit"));
    }
    argument->parseDomElement(element);
}

} // namespace ParameterEditorRows

// The parent serves twice: it owns the manager as a QObject, and it becomes the parent of the
// editors the manager creates.
ParameterEditorManager::ParameterEditorManager(QWidget* parent)
    : QObject(parent)
    , parentWidget(parent)
{ }

ParameterEditorManager::~ParameterEditorManager() = default;

ParameterEditorManager::PortLister ParameterEditorManager::setPortLister(PortLister lister)
{
    // Hands back the lister used so far, so that a caller can put it in again later. An empty one
    // returns the manager to the system's ports.
    return std::exchange(ParameterEditorRows::portLister(), std::move(lister));
}

QStringList ParameterEditorManager::availablePortNames()
{
    // A stored lister replaces the system query entirely; even an empty list from it is final.
    if (const PortLister& lister = ParameterEditorRows::portLister())
        return lister();
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports)
        names << port.portName();
    return names;
}

QList<int> ParameterEditorManager::baudRates()
{
    // Suggestions for the context menu of a baud rate row. They do not limit what can be typed
    // there.
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

// ---- row plumbing ----------------------------------------------------------------

template<typename T> ParameterRow<T>* ParameterEditorManager::addRow(T* target)
{
    // The manager is the parent of the row, so the row goes with it at the latest; the list holds
    // the same pointers in build order, the order in which slot_restoreBackups works.
    auto* row = new ParameterRow<T>(target, this);
    rows.append(row);
    return row;
}

void ParameterEditorManager::placeRow(const QString& label, QWidget* editor)
{
    // Without a form the editor is left unplaced, but it remains a child of parentWidget and stays
    // bound to its value. Callers that lay out editors themselves and addFlagEditor depend on
    // this.
    if (!formLayout)
        return;
    formLayout->addRow(new QLabel(label, parentWidget), editor);
}

void ParameterEditorManager::placeSpanningRow(QWidget* editor)
{
    if (formLayout)
        formLayout->addRow(editor);
}

// ---- choice lists ----------------------------------------------------------------

QComboBox* ParameterEditorManager::addComboBoxEditor(const QString& label, int* value, const ChoiceList& entries)
{
    ParameterRow<int>* row = addRow(value);
    auto* box = new QComboBox(parentWidget);
    // The number of an entry is kept as item data, so the position in the list carries no meaning
    // and entries may stand in any order, as the stop bits do.
    int current = -1;
    for (const auto& entry : entries) {
        if (entry.first == *value)
            current = box->count();
        box->addItem(entry.second, entry.first);
    }
    // A value no entry has shows the first entry, while the field keeps its number because the
    // signal is not connected yet. With the parity choices a stored 7 shows "No parity" and
    // remains 7 until another entry is picked.
    box->setCurrentIndex(current >= 0 ? current : 0);
    connect(box, &QComboBox::currentIndexChanged, row, [this, row, box] {
        row->write(box->currentData(Qt::UserRole).toInt());
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

ParameterEditorManager::ChoiceList ParameterEditorManager::samplingModeChoices()
{
    return {{0, tr("sample and hold") + QStringLiteral(" ⋰⋱⋰⋱⋰⋱")}, {1, tr("interpolate") + QStringLiteral(" ∿∿∿")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::parityChoices()
{
    // The numbers equal those of QSerialPort::Parity, which has no 1. They are what gets stored,
    // so they must not be renumbered to close the gap.
    return {{0, tr("No parity")},
            {2, tr("Even parity")},
            {3, tr("Odd parity")},
            {4, tr("Space parity")},
            {5, tr("Mark parity")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::stopBitsChoices()
{
    // The numbers equal those of QSerialPort::StopBits, where 3 means one and a half; the entries
    // are ordered by length and not by number.
    return {{1, tr("One stop")}, {3, tr("One and half stop")}, {2, tr("Two stop")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::flowControlChoices()
{
    // The same numbers as QSerialPort::FlowControl.
    return {{0, tr("No flow control")}, {1, tr("Hardware control")}, {2, tr("Software control")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::interfaceTypeChoices()
{
    return {{0, tr("serial port")}, {1, tr("TCP/IP")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::endiannessChoices()
{
    return {{0, tr("big endian")}, {1, tr("little endian")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::signednessChoices()
{
    return {{0, tr("unsigned")}, {1, tr("signed")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::lineEndingChoices()
{
    return {{0, QStringLiteral("CR")}, {1, QStringLiteral("CRLF")}, {2, tr("none")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::replyFormatChoices()
{
    return {{0, tr("Text decimal")},
            {1, tr("Text hexadecimal")},
            {2, tr("Binary big endian")},
            {3, tr("Binary little endian")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::commandFormatChoices()
{
    return {{0, tr("Text")}, {1, tr("Binary hexadecimal")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::modbusFunctionChoices()
{
    // The stored number is the Modbus function code itself. There is no entry for 0, so a field
    // still at 0 shows the first entry, as described in addComboBoxEditor.
    return {{1, tr("0x01 Read coils")},
            {2, tr("0x02 Read discrete inputs")},
            {3, tr("0x03 Read holding registers")},
            {4, tr("0x04 Read input registers")},
            {5, tr("0x05 Write single coil")},
            {6, tr("0x06 Write single register")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::valueTypeChoices()
{
    return {{0, tr("Unsigned")}, {1, tr("Signed")}, {2, tr("Float")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::valueSizeChoices()
{
    // The stored number is the size in bytes. A Modbus register holds 16 bits, so the register
    // count is half of it: 8 bytes take 4 registers.
    return {{2, tr("2 bytes (1 reg)")}, {4, tr("4 bytes (2 regs)")}, {8, tr("8 bytes (4 regs)")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::byteOrderChoices()
{
    // A is the highest byte of the value. For 0x11223344 the four orders are 11 22 33 44, then 22
    // 11 44 33 with the bytes swapped, 33 44 11 22 with the words swapped, and 44 33 22 11 with
    // both.
    return {{0, tr("ABCD")}, {1, tr("BADC byte swap")}, {2, tr("CDAB word swap")}, {3, tr("DCBA word and byte swap")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::setModifyChoices()
{
    return {{0, tr("Set")}, {1, tr("Modify")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::udsPriorityChoices()
{
    ChoiceList entries;
    // The position of a label in the table is the number stored, so reordering the table changes
    // the meaning of stored values. The labels are read at each call, and a box already built
    // keeps the ones it got.
    const QStringList& labels = RatioLabelTable::instance().labels;
    for (int i = 0; i < labels.size(); ++i)
        entries.append({i, labels.at(i)});
    return entries;
}

ParameterEditorManager::ChoiceList ParameterEditorManager::vehicleParameterChoices()
{
    // The entry for -1 stands for no parameter. With the numbers 0 to 22 after it the list has 24
    // entries.
    ChoiceList entries{{-1, QStringLiteral("-")}};
    for (int n = 0; n <= 22; ++n) {
        const RunChannel* channel = channels.getVehicleParameterChannel(n);
        // A number whose channel or setup is missing still gets an entry, with an empty name, so
        // that a stored number finds its place in the box.
        QString name = channel && channel->setup ? channel->setup->getDisplayName() : QString();
        // Only the engine and vehicle speed names carry the "VP " prefix; the others are shown whole.
        if (name.startsWith(QLatin1String("VP ")))
            name.remove(0, 3);
        entries.append({n, name});
    }
    return entries;
}

// This and the editors after it each join addComboBoxEditor to one choice list. The pointer is
// written with the numbers of that list, so the field must use the same numbering.
QComboBox* ParameterEditorManager::addSamplingModeEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, samplingModeChoices());
}

QComboBox* ParameterEditorManager::addParityEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, parityChoices());
}

QComboBox* ParameterEditorManager::addStopBitsEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, stopBitsChoices());
}

QComboBox* ParameterEditorManager::addFlowControlEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, flowControlChoices());
}

QComboBox* ParameterEditorManager::addInterfaceTypeEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, interfaceTypeChoices());
}

QComboBox* ParameterEditorManager::addEndiannessEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, endiannessChoices());
}

QComboBox* ParameterEditorManager::addSignednessEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, signednessChoices());
}

QComboBox* ParameterEditorManager::addLineEndingEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, lineEndingChoices());
}

QComboBox* ParameterEditorManager::addReplyFormatEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, replyFormatChoices());
}

QComboBox* ParameterEditorManager::addCommandFormatEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, commandFormatChoices());
}

QComboBox* ParameterEditorManager::addModbusFunctionEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, modbusFunctionChoices());
}

QComboBox* ParameterEditorManager::addValueTypeEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, valueTypeChoices());
}

QComboBox* ParameterEditorManager::addValueSizeEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, valueSizeChoices());
}

QComboBox* ParameterEditorManager::addByteOrderEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, byteOrderChoices());
}

QComboBox* ParameterEditorManager::addSetModifyEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, setModifyChoices());
}

QComboBox* ParameterEditorManager::addUdsPriorityEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, udsPriorityChoices());
}

QComboBox* ParameterEditorManager::addVehicleParameterEditor(const QString& label, int* value)
{
    return addComboBoxEditor(label, value, vehicleParameterChoices());
}

// ---- texts -----------------------------------------------------------------------

QLineEdit* ParameterEditorManager::addLineEditor(const QString& label, QString* value)
{
    ParameterRow<QString>* row = addRow(value);
    auto* edit = new QLineEdit(parentWidget);
    edit->setText(*value);
    // textChanged also fires when code sets the text, unlike textEdited. That is what stores a
    // port name chosen from the context menu of addSerialPortEditor. A write happens at each
    // keystroke, so the field passes through unfinished texts.
    connect(edit, &QLineEdit::textChanged, row, [this, row](const QString& text) {
        row->write(text);
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

QLineEdit* ParameterEditorManager::addSerialPortEditor(const QString& label, QString* value)
{
    // A normal text row with a menu on top: the port can be typed freely, which matters for a
    // device that is not plugged in at the moment. Qt sends the menu signal only under the custom
    // policy, and this replaces the standard edit menu.
    QLineEdit* edit = addLineEditor(label, value);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, &ParameterEditorManager::slot_serialPort_contextMenu);
    return edit;
}

QPlainTextEdit* ParameterEditorManager::addPlainTextEditor(const QString& label, QString* value)
{
    ParameterRow<QString>* row = addRow(value);
    auto* edit = new QPlainTextEdit(parentWidget);
    edit->setPlainText(*value);
    // This signal carries no text, so the lambda reads the widget's whole content at each change.
    connect(edit, &QPlainTextEdit::textChanged, row, [this, row, edit] {
        row->write(edit->toPlainText());
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

QLineEdit* ParameterEditorManager::addByteArrayEditor(const QString& label, QByteArray* value)
{
    ParameterRow<QByteArray>* row = addRow(value);
    auto* edit = new QLineEdit(parentWidget);
    // Latin-1 gives each byte a character of its own, so 0xE9 is shown as é and goes back as 0xE9.
    // A character beyond Latin-1, such as the euro sign, has no byte and cannot be kept.
    edit->setText(QString::fromLatin1(*value));
    connect(edit, &QLineEdit::textChanged, row, [this, row](const QString& text) {
        row->write(text.toLatin1());
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

QLineEdit* ParameterEditorManager::addChildChannelNameEditor(const QString& label, AbstractChannel* channel)
{
    // The row is bound to the channel as a whole, not to a string, so the new name goes through
    // setName of the bound channel and not through write.
    ParameterRow<AbstractChannel>* row = addRow(channel);
    auto* edit = new QLineEdit(parentWidget);
    edit->setText(channel->name());
    connect(edit, &QLineEdit::textChanged, row, [this, row](const QString& text) {
        row->bound().setName(text);
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

// ---- flags and numbers -------------------------------------------------------------

QCheckBox* ParameterEditorManager::addBoolEditor(const QString& label, bool* value)
{
    ParameterRow<bool>* row = addRow(value);
    auto* box = new QCheckBox(parentWidget);
    box->setChecked(*value);
    // The state change, not toggled: it comes first, so the field is written before
    // any slot of the owner that reads it.
    connect(box, &QCheckBox::stateChanged, row, [this, row](int state) {
        // Only a fully checked box counts as true; the partly checked state would be stored as
        // false.
        row->write(state == Qt::Checked);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

QCheckBox* ParameterEditorManager::addFlagEditor(const QString& label, bool* value)
{
    // The flag is shown only in manufacturer mode with the lock open. Otherwise the caller still
    // gets a working box, so it needs no null check, but the user does not see it.
    if (accessControlManager.manufacturerMode && !accessControlManager.locked)
        return addBoolEditor(label, value);
    // Taking the form away for a moment makes placeRow skip the row, so neither the box nor a
    // label enters the layout. The box is bound as usual, and its value takes part in backup and
    // restore. The form must be put back, or later rows would not be placed either.
    QFormLayout* form = std::exchange(formLayout, nullptr);
    QCheckBox* box = addBoolEditor(label, value);
    formLayout = form;
    // An unplaced box is still a child of parentWidget and would otherwise appear in its corner
    // when the parent is shown.
    box->hide();
    return box;
}

QSpinBox* ParameterEditorManager::addIntEditor(const QString& label, int* value, int minimum, int maximum)
{
    ParameterRow<int>* row = addRow(value);
    auto* box = new QSpinBox(parentWidget);
    // The range comes before the value: a new spin box ends at 99 and would cut a value of 150. A
    // value outside the range is shown at the nearest limit while the field keeps its own number;
    // with the limits 5 and 8 a stored 9 shows 8 and stays 9 until the box changes.
    box->setRange(minimum, maximum);
    box->setValue(*value);
    // The step grows with the number, about a tenth of its size: near 1500 one click moves by 100.
    // This keeps wide ranges such as the baud rate usable.
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QSpinBox::valueChanged, row, [this, row](int number) {
        row->write(number);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

QSpinBox* ParameterEditorManager::addDataBitsEditor(const QString& label, int* value)
{
    return addIntEditor(label, value, 5, 8);
}

QSpinBox* ParameterEditorManager::addBaudRateEditor(const QString& label, int* value)
{
    // The range is open upwards because adapters may run at rates outside the usual list. The menu
    // from slot_baudrate_contextMenu is only a shortcut.
    QSpinBox* box = addIntEditor(label, value, 10, std::numeric_limits<int>::max());
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, &ParameterEditorManager::slot_baudrate_contextMenu);
    return box;
}

QSpinBox* ParameterEditorManager::addIntWithOffsetEditor(const QString& label, int* value, int minimum, int maximum)
{
    ParameterRow<int>* row = addRow(value);
    auto* box = new QSpinBox(parentWidget);
    box->setRange(minimum, maximum);
    // The field counts from 0 and the box from 1. Minimum and maximum are meant as shown numbers:
    // limits of 1 and 8 store 0 to 7, and a stored 0 appears as 1. Both conversions, here and in
    // the lambda, must change together.
    box->setValue(*value + 1);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QSpinBox::valueChanged, row, [this, row](int shown) {
        row->write(shown - 1);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

HexDecEdit* ParameterEditorManager::addHexDecEditor(const QString& label, int* value, uint32_t maximum)
{
    ParameterRow<int>* row = addRow(value);
    auto* edit = new HexDecEdit(parentWidget, maximum);
    // The casts between int and uint32_t keep the bit pattern in both directions, so a number with
    // the top bit set is negative in the field and unsigned in the editor. The maximum is handed
    // to the edit when it is made.
    edit->setNumber(uint32_t(*value));
    connect(edit, &HexDecEdit::signal_numberChanged, row, [this, row](uint32_t number) {
        row->write(int(number));
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

HexDecEdit* ParameterEditorManager::addHexNumberEditor(const QString& label, int* value)
{
    // The limit is the largest 16-bit number, 65535.
    return addHexDecEditor(label, value, 0xFFFF);
}

HexDecEdit* ParameterEditorManager::addCanIdEditor(const QString& label, int* value)
{
    // The limit is the largest extended CAN identifier, 29 bits long. Standard identifiers, up to
    // 0x7FF, fit below it, and the int field holds both without using its sign bit.
    return addHexDecEditor(label, value, 0x1FFFFFFF);
}

CanMaskLineEdit* ParameterEditorManager::addCanMaskEditor(const QString& label, quint32* value)
{
    ParameterRow<quint32>* row = addRow(value);
    auto* edit = new CanMaskLineEdit(parentWidget);
    edit->setMask(*value);
    // The mask goes in as it is: 0xFFFFFFFF must not pass through -1.
    connect(edit, &CanMaskLineEdit::signal_maskChanged, row, [this, row](quint32 mask) {
        row->write(mask);
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

CanDataHexEdit* ParameterEditorManager::addCanDataEditor(const QString& label, quint64* value)
{
    // The eight data bytes of a classic CAN frame fit exactly into the 64 bits of the field, so
    // one row covers the whole frame.
    ParameterRow<quint64>* row = addRow(value);
    auto* edit = new CanDataHexEdit(parentWidget);
    edit->setData(*value);
    connect(edit, &CanDataHexEdit::signal_dataChanged, row, [this, row](quint64 data) {
        row->write(data);
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

QDoubleSpinBox* ParameterEditorManager::addDoubleEditor(const QString& label, double* value, double minimum,
                                                        double maximum, int decimals)
{
    ParameterRow<double>* row = addRow(value);
    auto* box = new QDoubleSpinBox(parentWidget);
    // Decimals come first because the box rounds limits and values to the places it has at that
    // moment. With the default of two places a value of 0.125 would lose its last digit before
    // more places were allowed.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setValue(*value);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QDoubleSpinBox::valueChanged, row, [this, row](double number) {
        row->write(number);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

SpinBoxWithUnit* ParameterEditorManager::addValueWithUnitEditor(const QString& label, double* value, Quantity quantity,
                                                                const Unit* unit, double minimumSI, double maximumSI,
                                                                int decimals)
{
    ParameterRow<double>* row = addRow(value);
    auto* box = new SpinBoxWithUnit(parentWidget, quantity);
    // Field and limits are in SI units, and the unit concerns only the display: with a unit of
    // km/h, a field of 10 m/s is shown as 36. The box gets unit, range and decimals before the
    // value. A unit change is not stored by this row; addValueAndUnitEditor is the one that keeps
    // it.
    box->slot_setUnit(unit);
    box->setRangeSI(minimumSI, maximumSI);
    box->setDecimals(decimals);
    box->slot_setValueSI(*value);
    connect(box, &SpinBoxWithUnit::signal_valueChangedSI, row, [this, row](double si) {
        row->write(si);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

SpinBoxWithUnit* ParameterEditorManager::addValueAndUnitEditor(const QString& label, ValueAndUnit* value,
                                                               Quantity quantity, double minimumSI, double maximumSI,
                                                               int decimals)
{
    // One row covers the pair, so number and unit are backed up and restored together. The first
    // member is the SI value and the second the unit it is shown in.
    ParameterRow<ValueAndUnit>* row = addRow(value);
    auto* box = new SpinBoxWithUnit(parentWidget, quantity);
    box->slot_setUnit(value->second);
    box->setRangeSI(minimumSI, maximumSI);
    box->setDecimals(decimals);
    box->slot_setValueSI(value->first);
    connect(box, &SpinBoxWithUnit::signal_valueChangedSI, row, [this, row](double si) {
        row->bound().first = si;
        emit signal_parametersChanged();
    });
    // Each signal writes its own half of the pair. Choosing another unit therefore replaces only
    // the unit pointer here and does not convert the number, which stays in SI.
    connect(box, &SpinBoxWithUnit::signal_unitChanged, row, [this, row](const Unit* unit) {
        row->bound().second = unit;
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

// ---- units and looks ---------------------------------------------------------------

QuantityComboBox* ParameterEditorManager::addQuantityEditor(const QString& label, Quantity* value)
{
    ParameterRow<Quantity>* row = addRow(value);
    auto* box = new QuantityComboBox(parentWidget);
    box->setQuantity(*value);
    connect(box, &QuantityComboBox::signal_quantityChanged, row, [this, row](Quantity quantity) {
        row->write(quantity);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

UnitComboBox* ParameterEditorManager::addUnitEditor(const QString& label, const Unit** value, Quantity quantity)
{
    // The field is itself a pointer to a unit, hence the pointer to a pointer: the row exchanges
    // which unit is meant and never changes a unit.
    ParameterRow<const Unit*>* row = addRow(value);
    auto* box = new UnitComboBox(parentWidget);
    // The quantity goes in before the unit, so the box is set to the right kind of unit when one
    // is chosen. It is fixed at this point: a quantity edited in another row does not reach this
    // box by itself.
    box->slot_setQuantity(quantity);
    box->setUnit(*value);
    connect(box, &UnitComboBox::signal_unitChanged, row, [this, row](const Unit* unit) {
        row->write(unit);
        emit signal_parametersChanged();
    });
    placeRow(label, box);
    return box;
}

QPlainTextEdit* ParameterEditorManager::addEnumLabelsEditor(const QString& label, QMap<qint32, QString>* value)
{
    ParameterRow<QMap<qint32, QString>>* row = addRow(value);
    auto* edit = new QPlainTextEdit(parentWidget);
    // The text shown is the same form the row uses for its backup. It has to stay readable for
    // ChannelSetup::parseLabelsText, which turns it back into the map.
    edit->setPlainText(ParameterRowBackup<QMap<qint32, QString>>::take(*value));
    // The map is parsed anew from the whole text at each change and replaces the old one, so a
    // line still being typed already goes through the parser.
    connect(edit, &QPlainTextEdit::textChanged, row, [this, row, edit] {
        row->write(ChannelSetup::parseLabelsText(edit->toPlainText()));
        emit signal_parametersChanged();
    });
    placeRow(label, edit);
    return edit;
}

ColorButton* ParameterEditorManager::addColorEditor(const QString& label, QColor* value)
{
    ParameterRow<QColor>* row = addRow(value);
    auto* button = new ColorButton(parentWidget);
    button->setColor(*value);
    connect(button, &ColorButton::signal_colorChanged, row, [this, row](const QColor& color) {
        row->write(color);
        emit signal_parametersChanged();
    });
    placeRow(label, button);
    return button;
}

ShortcutWidget* ParameterEditorManager::addShortcutEditor(const QString& label, QKeySequence* value)
{
    ParameterRow<QKeySequence>* row = addRow(value);
    auto* widget = new ShortcutWidget(parentWidget);
    widget->setSequence(*value);
    connect(widget, &ShortcutWidget::signal_sequenceChanged, row, [this, row](const QKeySequence& sequence) {
        row->write(sequence);
        emit signal_parametersChanged();
    });
    placeRow(label, widget);
    return widget;
}

GamepadWidget* ParameterEditorManager::addGamepadEventEditor(const QString& label, GamepadEvent* value)
{
    ParameterRow<GamepadEvent>* row = addRow(value);
    // The widget receives the event itself, so there is no separate filling step. Its signal
    // delivers a text, and the bound event takes it over through fromString.
    auto* widget = new GamepadWidget(value, parentWidget);
    connect(widget, &GamepadWidget::signal_eventChanged, row, [this, row](const QString& text) {
        row->bound().fromString(text);
        emit signal_parametersChanged();
    });
    placeRow(label, widget);
    return widget;
}

// ---- rows whose widget edits the object ------------------------------------------------

AbstractArgumentWidget* ParameterEditorManager::createArgumentRow(AbstractArgument* value)
{
    // The returned row is not needed here: it exists for backup and restore, while the widget or
    // the code below changes the operand.
    addRow(value);
    AbstractArgumentWidget* widget = DynoSettingEditorFactory::createArgumentWidget(parentWidget);
    // The factory decides which widget is made. Only an ArgumentWidget together with an Argument
    // can work on the operand directly; if either cast fails, the text form is used in both
    // directions.
    auto* row = qobject_cast<ArgumentWidget*>(widget);
    auto* operand = qobject_cast<Argument*>(value);
    if (row && operand) {
        // The operand row edits the operand itself, quantity and unit included.
        row->setArgument(operand);
    } else {
        ParameterEditorRows::showArgument(widget, value);
        // The connection below hangs on the manager and not on the row, so it outlives
        // forgetBindings. The guard turns a change that arrives after the operand is gone into
        // nothing.
        QPointer<AbstractArgument> guarded(value);
        connect(widget, &AbstractArgumentWidget::signal_argumentChanged, this, [guarded, widget]() {
            if (guarded)
                ParameterEditorRows::writeArgument(guarded, widget);
        });
    }
    // The operand itself reports the change, so a change made by other code is passed on as well,
    // not only one from this widget.
    connect(value, &AbstractArgument::signal_argumentChanged, this, &ParameterEditorManager::signal_parametersChanged);
    return widget;
}

AbstractArgumentWidget* ParameterEditorManager::addLogicChannelEditor(const QString& label, AbstractArgument* value)
{
    // Type and quantity are fixed to a channel of the logic quantity and their selectors hidden,
    // which leaves only the channel to choose. The row is built and filled first, then narrowed,
    // and the two widget kinds need their own calls because their selectors differ. Any other
    // widget is given just the unit type.
    AbstractArgumentWidget* widget = createArgumentRow(value);
    if (auto* basic = qobject_cast<BasicArgumentWidget*>(widget)) {
        basic->typeBox()->setCurrentIndex(BasicArgumentWidget::Channel);
        basic->typeBox()->hide();
        basic->setUnitType(QuantityLogic);
        basic->quantityBox()->hide();
    } else if (auto* row = qobject_cast<ArgumentWidget*>(widget)) {
        // A gate is logic whatever quantity its file gave it: fixing the quantity
        // must not drop the channel it is bound to.
        row->argument->quantity = QuantityLogic;
        row->typeSelector->setCurrentIndex(ArgumentChannel);
        row->typeSelector->hide();
        row->setUnitType(QuantityLogic);
        row->quantitySelector->hide();
    } else {
        widget->setUnitType(QuantityLogic);
    }
    placeRow(label, widget);
    return widget;
}

AbstractArgumentWidget* ParameterEditorManager::addArgumentEditor(AbstractArgument* value)
{
    // The operand editor gets no label and takes the whole width of the form.
    AbstractArgumentWidget* widget = createArgumentRow(value);
    placeSpanningRow(widget);
    return widget;
}

TriggerWidget* ParameterEditorManager::addTriggerEditor(Trigger* trigger)
{
    // The row keeps the backup, and the widget edits the trigger directly. Here the widget reports
    // the changes, so one made to the trigger by other code is not passed on by this connection.
    addRow(trigger);
    auto* widget = new TriggerWidget(parentWidget, trigger);
    connect(widget, &TriggerWidget::signal_setupChanged, this, &ParameterEditorManager::signal_parametersChanged);
    placeSpanningRow(widget);
    return widget;
}

ChannelSetupWidget* ParameterEditorManager::addEditor(ChannelSetup* setup, bool flag, bool quantityEditable,
                                                      QHBoxLayout* box)
{
    addRow(setup);
    auto* widget = new ChannelSetupWidget(setup, parentWidget, flag, false);
    widget->setQuantityEditable(quantityEditable);
    // The setup reports its own changes, so this connection does not depend on the widget and
    // belongs to neither the row nor the editor.
    connect(setup, &ChannelSetup::signal_setupChanged, this, &ParameterEditorManager::signal_parametersChanged);
    // The owner may delete the widget before the manager, and applyPendingSetup would then use a
    // dangling pointer. The comparison protects a newer editor: with two built in turn, destroying
    // the first leaves the pointer to the second.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == channelSetupWidget)
            channelSetupWidget = nullptr;
    });
    // A given box takes precedence over the form. With neither, the widget is only logged as
    // unplaced; it is still remembered and returned.
    if (box)
        box->addWidget(widget);
    else if (formLayout)
        formLayout->addRow(widget);
    else
        qDebug() << "ChannelSetupWidget* ParameterEditorManager::addEditor(ChannelSetup*, bool, bool, QHBoxLayout*)"
                 << "Layout not set";
    // Only the editor added last is remembered, so applyPendingSetup reaches that one and not an
    // earlier one.
    channelSetupWidget = widget;
    return widget;
}

void ParameterEditorManager::addLayoutLine()
{
    // A line makes sense only inside a form, so unlike an editor it is not created at all without
    // one.
    if (!formLayout) {
        qDebug() << "void ParameterEditorManager::addLayoutLine()"
                 << "Layout not set";
        return;
    }
    formLayout->addRow(new LayoutLine(parentWidget));
}

void ParameterEditorManager::forgetBindings()
{
    // A row takes the connections of its editor with it.
    qDeleteAll(rows);
    // The pointers are dangling after the deletion and must go. The backups went with the rows, so
    // a later slot_restoreBackups puts nothing back. Editors whose signals were tied to a row stay
    // visible but no longer write.
    rows.clear();
}

void ParameterEditorManager::applyPendingSetup()
{
    // The pointer is null before a setup editor was added and after the remembered one was
    // destroyed; the call then does nothing, so callers need not check.
    if (channelSetupWidget)
        channelSetupWidget->applyPendingChanges();
}

// ---- restore -------------------------------------------------------------------------

void ParameterEditorManager::slot_restoreBackups()
{
    // In build order: of two rows of one value, the later one's backup stays.
    for (AbstractParameterRow* row : std::as_const(rows))
        row->restore();
    // Comes after the whole loop, so a listener finds all values restored. The slot does not
    // refill the editors itself.
    emit signal_parametersChanged();
}

// ---- menus -------------------------------------------------------------------------------

void ParameterEditorManager::slot_serialPort_contextMenu(QPoint pos)
{
    // The slot serves any number of port rows and learns from sender() which one was clicked.
    // Called directly, without a signal, it has no sender and does nothing.
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    MyMenu menu(parentWidget);
    // The ports are asked for each time the menu opens, so a device plugged in after the form was
    // built is offered.
    const QStringList names = availablePortNames();
    for (const QString& name : names)
        menu.addAction(name);
    // exec waits until the menu closes and gives null when nothing was picked, which leaves the
    // text alone. Otherwise setText fires textChanged, and the row from addLineEditor stores the
    // name.
    if (QAction* chosen = menu.exec(edit->mapToGlobal(pos)))
        edit->setText(chosen->text());
}

void ParameterEditorManager::slot_baudrate_contextMenu(QPoint pos)
{
    // As in the port menu, the sender tells which row was clicked.
    auto* box = qobject_cast<QSpinBox*>(sender());
    if (!box)
        return;
    MyMenu menu(parentWidget);
    const QList<int> rates = baudRates();
    for (int rate : rates)
        menu.addAction(QString::number(rate));
    // The text was made by QString::number, so toInt reads back the same rate. setValue then
    // stores it through the row's valueChanged connection; picking the rate already shown changes
    // nothing and sends no signal.
    if (QAction* chosen = menu.exec(box->mapToGlobal(pos)))
        box->setValue(chosen->text().toInt());
}
