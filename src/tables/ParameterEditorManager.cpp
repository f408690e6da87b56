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

QString labelsText(const QMap<qint32, QString>& labels)
{
    QStringList lines;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}

ParameterEditorManager::PortLister& portLister()
{
    static ParameterEditorManager::PortLister lister;
    return lister;
}

// The operand editors speak the operand's text form ("type:source"); the
// operand itself is read and written through its XML attributes.
QString argumentText(const AbstractArgument* argument, QString* unitType, QString* unitName)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    argument->writeDomElement(element);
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
        bool ok = false;
        const int quantity = unitType.toInt(&ok);
        if (ok && quantity >= 0)
            basic->quantityBox()->setQuantity(quantity);
        if (!unitName.isEmpty())
            basic->unitBox()->setUnitByName(unitName);
    }
    widget->setFromTypeKeyAndSourceString(text);
}

void writeArgument(AbstractArgument* argument, const AbstractArgumentWidget* widget)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("argument"));
    argument->writeDomElement(element); // keeps what the editor does not show
    const QString text = widget->getTypeKeyAndSourceString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString type = colon > 0 ? text.left(colon) : QStringLiteral("null");
    element.setAttribute(QStringLiteral("type"), type);
    element.setAttribute(QStringLiteral("value"), colon > 0 ? text.mid(colon + 1) : QString());
    if (const auto* basic = qobject_cast<const BasicArgumentWidget*>(widget)) {
        element.setAttribute(QStringLiteral("unitType"), QString::number(int(basic->quantityBox()->quantity())));
        if (type == QLatin1String("constant") && basic->unitBox()->getUnit())
            element.setAttribute(QStringLiteral("unit"), basic->unitBox()->getUnit()->name);
        else
            element.removeAttribute(QStringLiteral("unit"));
    }
    argument->parseDomElement(element);
}

} // namespace ParameterEditorRows

ParameterEditorManager::ParameterEditorManager(QWidget* parent)
    : QObject(parent)
    , parentWidget(parent)
{ }

ParameterEditorManager::~ParameterEditorManager() = default;

ParameterEditorManager::PortLister ParameterEditorManager::setPortLister(PortLister lister)
{
    return std::exchange(ParameterEditorRows::portLister(), std::move(lister));
}

QStringList ParameterEditorManager::availablePortNames()
{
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
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

// ---- row plumbing ----------------------------------------------------------------

void ParameterEditorManager::addBackup(void* target, const QVariant& value, int type, std::shared_ptr<QObject> copy)
{
    ParameterBackup backup;
    backup.target = target;
    backup.value = value;
    backup.type = type;
    backup.copy = std::move(copy);
    backups.append(backup);
}

void ParameterEditorManager::bindEditor(QWidget* editor, void* target, const QString& label)
{
    editorTargets.insert(editor, target);
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) { editorTargets.remove(gone); });
    placeRow(label, editor);
}

void ParameterEditorManager::placeRow(const QString& label, QWidget* editor)
{
    if (!formLayout)
        return;
    formLayout->addRow(new QLabel(label, parentWidget), editor);
}

void ParameterEditorManager::placeSpanningRow(QWidget* editor)
{
    if (formLayout)
        formLayout->addRow(editor);
}

void* ParameterEditorManager::targetOf(QObject* editor) const
{
    return editor ? editorTargets.value(editor, nullptr) : nullptr;
}

// ---- choice lists ----------------------------------------------------------------

QComboBox* ParameterEditorManager::addComboBoxEditor(const QString& label, int* value, const ChoiceList& entries)
{
    addBackup(value, *value, intValue);
    auto* box = new QComboBox(parentWidget);
    int current = -1;
    for (const auto& entry : entries) {
        if (entry.first == *value)
            current = box->count();
        box->addItem(entry.second, entry.first);
    }
    box->setCurrentIndex(current >= 0 ? current : 0);
    connect(box, &QComboBox::currentIndexChanged, this, &ParameterEditorManager::slot_comboBox);
    bindEditor(box, value, label);
    return box;
}

ParameterEditorManager::ChoiceList ParameterEditorManager::samplingModeChoices()
{
    return {{0, tr("sample and hold") + QStringLiteral(" ⋰⋱⋰⋱⋰⋱")}, {1, tr("interpolate") + QStringLiteral(" ∿∿∿")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::parityChoices()
{
    return {{0, tr("No parity")},
            {2, tr("Even parity")},
            {3, tr("Odd parity")},
            {4, tr("Space parity")},
            {5, tr("Mark parity")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::stopBitsChoices()
{
    return {{1, tr("One stop")}, {3, tr("One and half stop")}, {2, tr("Two stop")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::flowControlChoices()
{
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
    return {{2, tr("2 bytes (1 reg)")}, {4, tr("4 bytes (2 regs)")}, {8, tr("8 bytes (4 regs)")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::byteOrderChoices()
{
    return {{0, tr("ABCD")}, {1, tr("BADC byte swap")}, {2, tr("CDAB word swap")}, {3, tr("DCBA word and byte swap")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::setModifyChoices()
{
    return {{0, tr("Set")}, {1, tr("Modify")}};
}

ParameterEditorManager::ChoiceList ParameterEditorManager::udsPriorityChoices()
{
    ChoiceList entries;
    const QStringList& labels = RatioLabelTable::instance().labels;
    for (int i = 0; i < labels.size(); ++i)
        entries.append({i, labels.at(i)});
    return entries;
}

ParameterEditorManager::ChoiceList ParameterEditorManager::vehicleParameterChoices()
{
    ChoiceList entries{{-1, QStringLiteral("-")}};
    for (int n = 0; n <= 22; ++n) {
        const RunChannel* channel = channels.getVehicleParameterChannel(n);
        QString name = channel && channel->setup ? channel->setup->getDisplayName() : QString();
        // Only the engine and vehicle speed names carry the "VP " prefix; the others are shown whole.
        if (name.startsWith(QLatin1String("VP ")))
            name.remove(0, 3);
        entries.append({n, name});
    }
    return entries;
}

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
    addBackup(value, *value, stringValue);
    auto* edit = new QLineEdit(parentWidget);
    edit->setText(*value);
    connect(edit, &QLineEdit::textChanged, this, &ParameterEditorManager::slot_lineEdit);
    bindEditor(edit, value, label);
    return edit;
}

QLineEdit* ParameterEditorManager::addSerialPortEditor(const QString& label, QString* value)
{
    QLineEdit* edit = addLineEditor(label, value);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, &ParameterEditorManager::slot_serialPort_contextMenu);
    return edit;
}

QPlainTextEdit* ParameterEditorManager::addPlainTextEditor(const QString& label, QString* value)
{
    addBackup(value, *value, stringValue);
    auto* edit = new QPlainTextEdit(parentWidget);
    edit->setPlainText(*value);
    connect(edit, &QPlainTextEdit::textChanged, this, &ParameterEditorManager::slot_plainTextEdit);
    bindEditor(edit, value, label);
    return edit;
}

QLineEdit* ParameterEditorManager::addByteArrayEditor(const QString& label, QByteArray* value)
{
    addBackup(value, *value, byteArrayValue);
    auto* edit = new QLineEdit(parentWidget);
    edit->setText(QString::fromLatin1(*value));
    connect(edit, &QLineEdit::textChanged, this, &ParameterEditorManager::slot_lineEditByteArray);
    bindEditor(edit, value, label);
    return edit;
}

QLineEdit* ParameterEditorManager::addChildChannelNameEditor(const QString& label, AbstractChannel* channel)
{
    addBackup(channel, channel->name(), childChannelName);
    auto* edit = new QLineEdit(parentWidget);
    edit->setText(channel->name());
    connect(edit, &QLineEdit::textChanged, this, &ParameterEditorManager::slot_childChannelNameChanged);
    bindEditor(edit, channel, label);
    return edit;
}

// ---- flags and numbers -------------------------------------------------------------

QCheckBox* ParameterEditorManager::addBoolEditor(const QString& label, bool* value)
{
    addBackup(value, *value, boolValue);
    auto* box = new QCheckBox(parentWidget);
    box->setChecked(*value);
    // The state change, not toggled: it comes first, so the field is written before
    // any slot of the owner that reads it.
    connect(box, &QCheckBox::stateChanged, this, [this, box](int state) { writeBool(box, state == Qt::Checked); });
    bindEditor(box, value, label);
    return box;
}

QCheckBox* ParameterEditorManager::addFlagEditor(const QString& label, bool* value)
{
    if (accessControlManager.manufacturerMode && !accessControlManager.locked)
        return addBoolEditor(label, value);
    QFormLayout* form = std::exchange(formLayout, nullptr);
    QCheckBox* box = addBoolEditor(label, value);
    formLayout = form;
    box->hide();
    return box;
}

QSpinBox* ParameterEditorManager::addIntEditor(const QString& label, int* value, int minimum, int maximum)
{
    addBackup(value, *value, intValue);
    auto* box = new QSpinBox(parentWidget);
    box->setRange(minimum, maximum);
    box->setValue(*value);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QSpinBox::valueChanged, this, &ParameterEditorManager::slot_int);
    bindEditor(box, value, label);
    return box;
}

QSpinBox* ParameterEditorManager::addDataBitsEditor(const QString& label, int* value)
{
    return addIntEditor(label, value, 5, 8);
}

QSpinBox* ParameterEditorManager::addBaudRateEditor(const QString& label, int* value)
{
    QSpinBox* box = addIntEditor(label, value, 10, std::numeric_limits<int>::max());
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, &ParameterEditorManager::slot_baudrate_contextMenu);
    return box;
}

QSpinBox* ParameterEditorManager::addIntWithOffsetEditor(const QString& label, int* value, int minimum, int maximum)
{
    addBackup(value, *value, intValue);
    auto* box = new QSpinBox(parentWidget);
    box->setRange(minimum, maximum);
    box->setValue(*value + 1);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QSpinBox::valueChanged, this, &ParameterEditorManager::slot_intWithOffset);
    bindEditor(box, value, label);
    return box;
}

HexDecEdit* ParameterEditorManager::addHexDecEditor(const QString& label, int* value, uint32_t maximum)
{
    addBackup(value, *value, intValue);
    auto* edit = new HexDecEdit(parentWidget, maximum);
    edit->setNumber(uint32_t(*value));
    connect(edit, &HexDecEdit::signal_numberChanged, this,
            [this, edit](uint32_t number) { writeBound<int>(edit, int(number)); });
    bindEditor(edit, value, label);
    return edit;
}

HexDecEdit* ParameterEditorManager::addHexNumberEditor(const QString& label, int* value)
{
    return addHexDecEditor(label, value, 0xFFFF);
}

HexDecEdit* ParameterEditorManager::addCanIdEditor(const QString& label, int* value)
{
    return addHexDecEditor(label, value, 0x1FFFFFFF);
}

CanMaskLineEdit* ParameterEditorManager::addCanMaskEditor(const QString& label, quint32* value)
{
    addBackup(value, *value, uintValue);
    auto* edit = new CanMaskLineEdit(parentWidget);
    edit->setMask(*value);
    // The mask goes in as it is: 0xFFFFFFFF must not pass through -1.
    connect(edit, &CanMaskLineEdit::signal_maskChanged, this,
            [this, edit](uint32_t mask) { writeBound<quint32>(edit, mask); });
    bindEditor(edit, value, label);
    return edit;
}

CanDataHexEdit* ParameterEditorManager::addCanDataEditor(const QString& label, quint64* value)
{
    addBackup(value, *value, uint64Value);
    auto* edit = new CanDataHexEdit(parentWidget);
    edit->setData(*value);
    connect(edit, &CanDataHexEdit::signal_dataChanged, this,
            [this, edit](quint64 data) { writeBound<quint64>(edit, data); });
    bindEditor(edit, value, label);
    return edit;
}

QDoubleSpinBox* ParameterEditorManager::addDoubleEditor(const QString& label, double* value, double minimum,
                                                        double maximum, int decimals)
{
    addBackup(value, *value, doubleValue);
    auto* box = new QDoubleSpinBox(parentWidget);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setValue(*value);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    connect(box, &QDoubleSpinBox::valueChanged, this, &ParameterEditorManager::slot_double);
    bindEditor(box, value, label);
    return box;
}

SpinBoxWithUnit* ParameterEditorManager::addValueWithUnitEditor(const QString& label, double* value, Quantity quantity,
                                                                const Unit* unit, double minimumSI, double maximumSI,
                                                                int decimals)
{
    addBackup(value, *value, doubleValue);
    auto* box = new SpinBoxWithUnit(parentWidget, quantity);
    box->slot_setUnit(unit);
    box->setRangeSI(minimumSI, maximumSI);
    box->setDecimals(decimals);
    box->slot_setValueSI(*value);
    connect(box, &SpinBoxWithUnit::signal_valueChangedSI, this, &ParameterEditorManager::slot_double);
    bindEditor(box, value, label);
    return box;
}

SpinBoxWithUnit* ParameterEditorManager::addValueAndUnitEditor(const QString& label, ValueAndUnit* value,
                                                               Quantity quantity, double minimumSI, double maximumSI,
                                                               int decimals)
{
    addBackup(value, QVariantList{value->first, QVariant::fromValue(value->second)}, valueAndUnit);
    auto* box = new SpinBoxWithUnit(parentWidget, quantity);
    box->slot_setUnit(value->second);
    box->setRangeSI(minimumSI, maximumSI);
    box->setDecimals(decimals);
    box->slot_setValueSI(value->first);
    connect(box, &SpinBoxWithUnit::signal_valueChangedSI, this,
            &ParameterEditorManager::slot_valueAndUnit_changedValue);
    connect(box, &SpinBoxWithUnit::signal_unitChanged, this, &ParameterEditorManager::slot_valueAndUnit_changedUnit);
    bindEditor(box, value, label);
    return box;
}

// ---- units and looks ---------------------------------------------------------------

QuantityComboBox* ParameterEditorManager::addQuantityEditor(const QString& label, Quantity* value)
{
    addBackup(value, int(*value), intValue);
    auto* box = new QuantityComboBox(parentWidget);
    box->setQuantity(*value);
    connect(box, &QuantityComboBox::signal_quantityChanged, this, &ParameterEditorManager::slot_quantity);
    bindEditor(box, value, label);
    return box;
}

UnitComboBox* ParameterEditorManager::addUnitEditor(const QString& label, const Unit** value, Quantity quantity)
{
    addBackup(value, QVariant::fromValue(*value), unitPointer);
    auto* box = new UnitComboBox(parentWidget);
    box->slot_setQuantity(quantity);
    box->setUnit(*value);
    connect(box, &UnitComboBox::signal_unitChanged, this, &ParameterEditorManager::slot_unitComboBox);
    bindEditor(box, value, label);
    return box;
}

QPlainTextEdit* ParameterEditorManager::addEnumLabelsEditor(const QString& label, QMap<qint32, QString>* value)
{
    const QString text = ParameterEditorRows::labelsText(*value);
    addBackup(value, text, enumLabels);
    auto* edit = new QPlainTextEdit(parentWidget);
    edit->setPlainText(text);
    connect(edit, &QPlainTextEdit::textChanged, this, &ParameterEditorManager::slot_enumLabels);
    bindEditor(edit, value, label);
    return edit;
}

ColorButton* ParameterEditorManager::addColorEditor(const QString& label, QColor* value)
{
    addBackup(value, *value, colorValue);
    auto* button = new ColorButton(parentWidget);
    button->setColor(*value);
    connect(button, &ColorButton::signal_colorChanged, this, &ParameterEditorManager::slot_colorButton);
    bindEditor(button, value, label);
    return button;
}

ShortcutWidget* ParameterEditorManager::addShortcutEditor(const QString& label, QKeySequence* value)
{
    addBackup(value, *value, keySequence);
    auto* widget = new ShortcutWidget(parentWidget);
    widget->setSequence(*value);
    connect(widget, &ShortcutWidget::signal_sequenceChanged, this, &ParameterEditorManager::slot_shortcut);
    bindEditor(widget, value, label);
    return widget;
}

GamepadWidget* ParameterEditorManager::addGamepadEventEditor(const QString& label, GamepadEvent* value)
{
    addBackup(value, value->toString(), gamepadEvent);
    auto* widget = new GamepadWidget(value, parentWidget);
    connect(widget, &GamepadWidget::signal_eventChanged, this, &ParameterEditorManager::slot_gamepadEvent);
    bindEditor(widget, value, label);
    return widget;
}

// ---- rows whose widget edits the object ------------------------------------------------

AbstractArgumentWidget* ParameterEditorManager::createArgumentRow(AbstractArgument* value)
{
    std::shared_ptr<QObject> copy(AbstractArgument::create(nullptr));
    static_cast<AbstractArgument*>(copy.get())->assign(*value);
    addBackup(value, QVariant(), argument, copy);
    AbstractArgumentWidget* widget = DynoSettingEditorFactory::createArgumentWidget(parentWidget);
    auto* row = qobject_cast<ArgumentWidget*>(widget);
    auto* operand = qobject_cast<Argument*>(value);
    if (row && operand) {
        // The operand row edits the operand itself, quantity and unit included.
        row->setArgument(operand);
    } else {
        ParameterEditorRows::showArgument(widget, value);
        QPointer<AbstractArgument> guarded(value);
        connect(widget, &AbstractArgumentWidget::signal_argumentChanged, this, [guarded, widget]() {
            if (guarded)
                ParameterEditorRows::writeArgument(guarded, widget);
        });
    }
    connect(value, &AbstractArgument::signal_argumentChanged, this, &ParameterEditorManager::signal_parametersChanged);
    editorTargets.insert(widget, value);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { editorTargets.remove(gone); });
    return widget;
}

AbstractArgumentWidget* ParameterEditorManager::addLogicChannelEditor(const QString& label, AbstractArgument* value)
{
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
    AbstractArgumentWidget* widget = createArgumentRow(value);
    placeSpanningRow(widget);
    return widget;
}

namespace {
// Holds a trigger's settings as they were when its row was built.
class TriggerSettingsBackup : public QObject
{
public:
    TriggerSettings settings;
};
} // namespace

TriggerWidget* ParameterEditorManager::addTriggerEditor(Trigger* trigger)
{
    auto copy = std::make_shared<TriggerSettingsBackup>();
    copy->settings = trigger->settings;
    addBackup(trigger, QVariant(), triggerSetup, copy);
    auto* widget = new TriggerWidget(parentWidget, trigger);
    connect(widget, &TriggerWidget::signal_setupChanged, this, &ParameterEditorManager::signal_parametersChanged);
    editorTargets.insert(widget, trigger);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { editorTargets.remove(gone); });
    placeSpanningRow(widget);
    return widget;
}

ChannelSetupWidget* ParameterEditorManager::addEditor(ChannelSetup* setup, bool flag, bool quantityEditable,
                                                      QHBoxLayout* box)
{
    std::shared_ptr<QObject> copy = std::make_shared<ChannelSetup>(*setup);
    addBackup(setup, QVariant(), channelSetup, copy);
    auto* widget = new ChannelSetupWidget(setup, parentWidget, flag, false);
    widget->setQuantityEditable(quantityEditable);
    connect(setup, &ChannelSetup::signal_setupChanged, this, &ParameterEditorManager::signal_parametersChanged);
    editorTargets.insert(widget, setup);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
        editorTargets.remove(gone);
        if (gone == channelSetupWidget)
            channelSetupWidget = nullptr;
    });
    if (box)
        box->addWidget(widget);
    else if (formLayout)
        formLayout->addRow(widget);
    else
        qDebug() << "ChannelSetupWidget* ParameterEditorManager::addEditor(ChannelSetup*, bool, bool, QHBoxLayout*)"
                 << "Layout not set";
    channelSetupWidget = widget;
    return widget;
}

void ParameterEditorManager::addLayoutLine()
{
    if (!formLayout) {
        qDebug() << "void ParameterEditorManager::addLayoutLine()"
                 << "Layout not set";
        return;
    }
    formLayout->addRow(new LayoutLine(parentWidget));
}

void ParameterEditorManager::forgetBindings()
{
    editorTargets.clear();
    backups.clear();
}

void ParameterEditorManager::applyPendingSetup()
{
    if (channelSetupWidget)
        channelSetupWidget->applyPendingChanges();
}

// ---- restore -------------------------------------------------------------------------

void ParameterEditorManager::slot_restoreBackups()
{
    for (const ParameterBackup& backup : std::as_const(backups)) {
        switch (backup.type) {
        case unitPointer:
            *static_cast<const Unit**>(backup.target) = backup.value.value<const Unit*>();
            break;
        case doubleValue:
            *static_cast<double*>(backup.target) = backup.value.toDouble();
            break;
        case valueAndUnit: {
            const QVariantList parts = backup.value.toList();
            auto* pair = static_cast<ValueAndUnit*>(backup.target);
            pair->first = parts.value(0).toDouble();
            pair->second = parts.value(1).value<const Unit*>();
            break;
        }
        case boolValue:
            *static_cast<bool*>(backup.target) = backup.value.toBool();
            break;
        case intValue:
            *static_cast<int*>(backup.target) = backup.value.toInt();
            break;
        case uintValue:
            *static_cast<quint32*>(backup.target) = backup.value.toUInt();
            break;
        case uint64Value:
            *static_cast<quint64*>(backup.target) = backup.value.toULongLong();
            break;
        case stringValue:
            *static_cast<QString*>(backup.target) = backup.value.toString();
            break;
        case byteArrayValue:
            *static_cast<QByteArray*>(backup.target) = backup.value.toByteArray();
            break;
        case channelSetup:
            static_cast<ChannelSetup*>(backup.target)->copy(*static_cast<const ChannelSetup*>(backup.copy.get()));
            break;
        case argument:
            static_cast<AbstractArgument*>(backup.target)
                ->assign(*static_cast<const AbstractArgument*>(backup.copy.get()));
            break;
        case triggerSetup:
            static_cast<Trigger*>(backup.target)
                ->setSettings(static_cast<const TriggerSettingsBackup*>(backup.copy.get())->settings);
            break;
        case childChannelName:
            static_cast<AbstractChannel*>(backup.target)->setName(backup.value.toString());
            break;
        case enumLabels:
            *static_cast<QMap<qint32, QString>*>(backup.target)
                = ChannelSetup::parseLabelsText(backup.value.toString());
            break;
        case colorValue:
            *static_cast<QColor*>(backup.target) = backup.value.value<QColor>();
            break;
        case keySequence:
            *static_cast<QKeySequence*>(backup.target) = backup.value.value<QKeySequence>();
            break;
        case gamepadEvent:
            static_cast<GamepadEvent*>(backup.target)->fromString(backup.value.toString());
            break;
        default:
            qDebug() << "void ParameterEditorManager::slot_restoreBackups()"
                     << "Unhandled ParameterContainerType" << backup.type;
            break;
        }
    }
    emit signal_parametersChanged();
}

// ---- value slots ----------------------------------------------------------------------

void ParameterEditorManager::slot_unitComboBox(const Unit* u)
{
    if (void* target = targetOf(sender())) {
        *static_cast<const Unit**>(target) = u;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_double(double d)
{
    if (void* target = targetOf(sender())) {
        *static_cast<double*>(target) = d;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_int(int i)
{
    if (void* target = targetOf(sender())) {
        *static_cast<int*>(target) = i;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_qint64(qint64 i)
{
    if (void* target = targetOf(sender())) {
        *static_cast<qint64*>(target) = i;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_intWithOffset(int i)
{
    if (void* target = targetOf(sender())) {
        *static_cast<int*>(target) = i - 1;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_quantity(Quantity q)
{
    if (void* target = targetOf(sender())) {
        *static_cast<Quantity*>(target) = q;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_bool(bool b)
{
    writeBool(sender(), b);
}

void ParameterEditorManager::writeBool(QObject* editor, bool b)
{
    if (void* target = targetOf(editor)) {
        *static_cast<bool*>(target) = b;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_comboBox()
{
    auto* box = qobject_cast<QComboBox*>(sender());
    if (void* target = targetOf(box)) {
        *static_cast<int*>(target) = box->currentData(Qt::UserRole).toInt();
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_lineEdit(QString s)
{
    if (void* target = targetOf(sender())) {
        *static_cast<QString*>(target) = s;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_lineEditByteArray(QString s)
{
    if (void* target = targetOf(sender())) {
        *static_cast<QByteArray*>(target) = s.toLatin1();
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_plainTextEdit()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(sender());
    if (void* target = targetOf(edit)) {
        *static_cast<QString*>(target) = edit->toPlainText();
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_enumLabels()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(sender());
    if (void* target = targetOf(edit)) {
        *static_cast<QMap<qint32, QString>*>(target) = ChannelSetup::parseLabelsText(edit->toPlainText());
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_valueAndUnit_changedValue(double value)
{
    if (void* target = targetOf(sender())) {
        static_cast<ValueAndUnit*>(target)->first = value;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_valueAndUnit_changedUnit(const Unit* unit)
{
    if (void* target = targetOf(sender())) {
        static_cast<ValueAndUnit*>(target)->second = unit;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_childChannelNameChanged(QString s)
{
    if (void* target = targetOf(sender())) {
        static_cast<AbstractChannel*>(target)->setName(s);
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_colorButton(QColor c)
{
    if (void* target = targetOf(sender())) {
        *static_cast<QColor*>(target) = c;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_shortcut(QKeySequence k)
{
    if (void* target = targetOf(sender())) {
        *static_cast<QKeySequence*>(target) = k;
        emit signal_parametersChanged();
    }
}

void ParameterEditorManager::slot_gamepadEvent(QString s)
{
    if (void* target = targetOf(sender())) {
        static_cast<GamepadEvent*>(target)->fromString(s);
        emit signal_parametersChanged();
    }
}

// ---- menus -------------------------------------------------------------------------------

void ParameterEditorManager::slot_serialPort_contextMenu(QPoint pos)
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    MyMenu menu(parentWidget);
    const QStringList names = availablePortNames();
    for (const QString& name : names)
        menu.addAction(name);
    if (QAction* chosen = menu.exec(edit->mapToGlobal(pos)))
        edit->setText(chosen->text());
}

void ParameterEditorManager::slot_baudrate_contextMenu(QPoint pos)
{
    auto* box = qobject_cast<QSpinBox*>(sender());
    if (!box)
        return;
    MyMenu menu(parentWidget);
    const QList<int> rates = baudRates();
    for (int rate : rates)
        menu.addAction(QString::number(rate));
    if (QAction* chosen = menu.exec(box->mapToGlobal(pos)))
        box->setValue(chosen->text().toInt());
}
