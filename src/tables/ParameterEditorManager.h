#pragma once
// Builds the rows of a definition editor: one call per parameter creates the
// editor that suits it, shows the current value, adds a labelled row to the
// form and binds the editor to the value, which every edit then writes at once
// (followed by signal_parametersChanged). Each row keeps the value it had when
// it was built; slot_restoreBackups writes them all back (Cancel).
//
// The bound values belong to the caller and must outlive the rows.

#include "lib/Quantity.h"

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class AbstractArgument;
class CanDataHexEdit;
class CanMaskLineEdit;
class HexDecEdit;
class AbstractArgumentWidget;
class AbstractChannel;
class ChannelSetup;
class ChannelSetupWidget;
class ColorButton;
class GamepadEvent;
class GamepadWidget;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;
class QuantityComboBox;
class ShortcutWidget;
class Trigger;
class TriggerWidget;
class SpinBoxWithUnit;
class Unit;
class UnitComboBox;

class ParameterEditorManager : public QObject
{
    Q_OBJECT
public:
    enum ParameterContainerType {
        unitPointer = 0,
        doubleValue = 1,
        valueAndUnit = 2,
        boolValue = 3,
        intValue = 4,
        uintValue = 5,
        uint64Value = 6,
        stringValue = 7,
        byteArrayValue = 8,
        channelSetup = 9,
        argument = 10,
        triggerSetup = 11,
        childChannelName = 12,
        enumLabels = 13,
        colorValue = 14,
        keySequence = 15,
        gamepadEvent = 16,
    };

    // The value as it was when its row was built. Whole objects (setups,
    // operands) are kept as private copies in `copy`.
    struct ParameterBackup
    {
        void* target = nullptr;
        QVariant value;
        int type = intValue;
        std::shared_ptr<QObject> copy;
    };

    // A value in SI units with the unit it is shown in.
    using ValueAndUnit = QPair<double, const Unit*>;
    // (stored value, text) in list order.
    using ChoiceList = QList<QPair<int, QString>>;

    explicit ParameterEditorManager(QWidget* parent);
    ~ParameterEditorManager() override;

    QWidget* const parentWidget;
    // The form receiving the rows; while null the builders bind without adding rows.
    QFormLayout* formLayout = nullptr;

    const QList<ParameterBackup>& backupList() const { return backups; }
    ChannelSetupWidget* setupWidget() const { return channelSetupWidget; }

    // ---- choice lists ----------------------------------------------------------
    QComboBox* addComboBoxEditor(const QString& label, int* value, const ChoiceList& entries);
    QComboBox* addSamplingModeEditor(const QString& label, int* value);
    QComboBox* addParityEditor(const QString& label, int* value);
    QComboBox* addStopBitsEditor(const QString& label, int* value);
    QComboBox* addFlowControlEditor(const QString& label, int* value);
    QComboBox* addInterfaceTypeEditor(const QString& label, int* value);
    QComboBox* addEndiannessEditor(const QString& label, int* value);
    QComboBox* addSignednessEditor(const QString& label, int* value);
    QComboBox* addLineEndingEditor(const QString& label, int* value);
    QComboBox* addReplyFormatEditor(const QString& label, int* value);
    QComboBox* addCommandFormatEditor(const QString& label, int* value);
    QComboBox* addModbusFunctionEditor(const QString& label, int* value);
    QComboBox* addValueTypeEditor(const QString& label, int* value);
    QComboBox* addValueSizeEditor(const QString& label, int* value);
    QComboBox* addByteOrderEditor(const QString& label, int* value);
    QComboBox* addSetModifyEditor(const QString& label, int* value);
    QComboBox* addUdsPriorityEditor(const QString& label, int* value);
    QComboBox* addVehicleParameterEditor(const QString& label, int* value);

    // The entries of the fixed lists above (for tests and table columns).
    static ChoiceList samplingModeChoices();
    static ChoiceList parityChoices();
    static ChoiceList stopBitsChoices();
    static ChoiceList flowControlChoices();
    static ChoiceList interfaceTypeChoices();
    static ChoiceList endiannessChoices();
    static ChoiceList signednessChoices();
    static ChoiceList lineEndingChoices();
    static ChoiceList replyFormatChoices();
    static ChoiceList commandFormatChoices();
    static ChoiceList modbusFunctionChoices();
    static ChoiceList valueTypeChoices();
    static ChoiceList valueSizeChoices();
    static ChoiceList byteOrderChoices();
    static ChoiceList setModifyChoices();
    static ChoiceList udsPriorityChoices();
    static ChoiceList vehicleParameterChoices();

    // ---- texts -----------------------------------------------------------------
    QLineEdit* addLineEditor(const QString& label, QString* value);
    QLineEdit* addSerialPortEditor(const QString& label, QString* value);
    QPlainTextEdit* addPlainTextEditor(const QString& label, QString* value);
    // Bytes shown and written as Latin-1, so every byte value survives an edit.
    QLineEdit* addByteArrayEditor(const QString& label, QByteArray* value);
    QLineEdit* addChildChannelNameEditor(const QString& label, AbstractChannel* channel);

    // ---- flags and numbers -----------------------------------------------------
    QCheckBox* addBoolEditor(const QString& label, bool* value);
    // Shown only in manufacturer mode while unlocked; bound and restored always.
    QCheckBox* addFlagEditor(const QString& label, bool* value);
    QSpinBox* addIntEditor(const QString& label, int* value, int minimum, int maximum);
    QSpinBox* addDataBitsEditor(const QString& label, int* value);
    QSpinBox* addBaudRateEditor(const QString& label, int* value);
    // A zero-based number shown one-based.
    QSpinBox* addIntWithOffsetEditor(const QString& label, int* value, int minimum, int maximum);
    // A number up to 0xFFFF, and a 29-bit CAN identifier.
    HexDecEdit* addHexNumberEditor(const QString& label, int* value);
    HexDecEdit* addCanIdEditor(const QString& label, int* value);
    CanMaskLineEdit* addCanMaskEditor(const QString& label, quint32* value);
    CanDataHexEdit* addCanDataEditor(const QString& label, quint64* value);
    QDoubleSpinBox* addDoubleEditor(const QString& label, double* value, double minimum, double maximum, int decimals);
    // `unit` is only the unit shown; the value stays SI.
    SpinBoxWithUnit* addValueWithUnitEditor(const QString& label, double* value, Quantity quantity, const Unit* unit,
                                            double minimumSI, double maximumSI, int decimals);
    SpinBoxWithUnit* addValueAndUnitEditor(const QString& label, ValueAndUnit* value, Quantity quantity,
                                           double minimumSI, double maximumSI, int decimals);

    // ---- units and looks -------------------------------------------------------
    QuantityComboBox* addQuantityEditor(const QString& label, Quantity* value);
    UnitComboBox* addUnitEditor(const QString& label, const Unit** value, Quantity quantity);
    QPlainTextEdit* addEnumLabelsEditor(const QString& label, QMap<qint32, QString>* value);
    ColorButton* addColorEditor(const QString& label, QColor* value);
    ShortcutWidget* addShortcutEditor(const QString& label, QKeySequence* value);
    GamepadWidget* addGamepadEventEditor(const QString& label, GamepadEvent* value);

    // ---- rows whose widget edits the object itself ------------------------------
    // An operand fixed to a logic channel.
    AbstractArgumentWidget* addLogicChannelEditor(const QString& label, AbstractArgument* value);
    // Without label, spanning the form.
    AbstractArgumentWidget* addArgumentEditor(AbstractArgument* value);
    // The trigger editor on the trigger's settings; without label, spanning the form.
    TriggerWidget* addTriggerEditor(Trigger* trigger);
    // The channel-setup editor; placed in `box` when given, else as a spanning row.
    ChannelSetupWidget* addEditor(ChannelSetup* setup, bool flag, bool quantityEditable, QHBoxLayout* box = nullptr);

    void addLayoutLine();
    // Drops every binding and backup, so no later edit or restore writes: for an
    // owner whose bound object is gone.
    void forgetBindings();
    // Delivers a channel-setup change notification still waiting in its delay.
    void applyPendingSetup();

    // The ports the serial-port menu offers; tests replace it (pseudo-terminals
    // are not listed by the system). An empty function restores the default.
    using PortLister = std::function<QStringList()>;
    static PortLister setPortLister(PortLister lister);
    static QStringList availablePortNames();

    // The baud rates of the baud-rate menu, in menu order.
    static QList<int> baudRates();

signals:
    void signal_parametersChanged();

public slots:
    void slot_restoreBackups();

private slots:
    void slot_unitComboBox(const Unit* u);
    void slot_double(double d);
    void slot_int(int i);
    void slot_qint64(qint64 i);
    void slot_intWithOffset(int i);
    void slot_quantity(Quantity q);
    void slot_bool(bool b);
    void slot_comboBox();
    void slot_lineEdit(QString s);
    void slot_lineEditByteArray(QString s);
    void slot_plainTextEdit();
    void slot_enumLabels();
    void slot_valueAndUnit_changedValue(double value);
    void slot_valueAndUnit_changedUnit(const Unit* unit);
    void slot_childChannelNameChanged(QString s);
    void slot_colorButton(QColor c);
    void slot_shortcut(QKeySequence k);
    void slot_gamepadEvent(QString s);
    void slot_serialPort_contextMenu(QPoint pos);
    void slot_baudrate_contextMenu(QPoint pos);

private:
    void addBackup(void* target, const QVariant& value, int type, std::shared_ptr<QObject> copy = {});
    // Enters the editor as bound to target and places it with its label.
    void bindEditor(QWidget* editor, void* target, const QString& label);
    void placeRow(const QString& label, QWidget* editor);
    void placeSpanningRow(QWidget* editor);
    void* targetOf(QObject* editor) const;
    void writeBool(QObject* editor, bool b);
    // Writes a value of the bound type exactly (no conversion through int).
    template<typename T> void writeBound(QObject* editor, T value)
    {
        if (void* target = targetOf(editor)) {
            *static_cast<T*>(target) = value;
            emit signal_parametersChanged();
        }
    }
    HexDecEdit* addHexDecEditor(const QString& label, int* value, uint32_t maximum);
    AbstractArgumentWidget* createArgumentRow(AbstractArgument* value);

    QHash<QObject*, void*> editorTargets;
    QList<ParameterBackup> backups;
    ChannelSetupWidget* channelSetupWidget = nullptr;
};
