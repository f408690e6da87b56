#pragma once
// Builds the rows of a definition editor: one call per parameter creates the
// editor that suits it, shows the current value, adds a labelled row to the
// form and binds the editor to the value, which every edit then writes at once
// (followed by signal_parametersChanged). Each row is a ParameterRow of the
// value's type, which keeps the value it had when it was built;
// slot_restoreBackups has them all write it back (Cancel).
//
// The bound values belong to the caller and must outlive the rows.

#include "lib/Quantity.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class AbstractArgument;
class AbstractParameterRow;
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
template<typename T> class ParameterRow;

class ParameterEditorManager : public QObject
{
    Q_OBJECT
public:
    // A value in SI units with the unit it is shown in.
    using ValueAndUnit = QPair<double, const Unit*>;
    // (stored value, text) in list order.
    using ChoiceList = QList<QPair<int, QString>>;

    explicit ParameterEditorManager(QWidget* parent);
    ~ParameterEditorManager() override;

    QWidget* const parentWidget;
    // The form receiving the rows; while null the builders bind without adding rows.
    QFormLayout* formLayout = nullptr;

    // The rows in the order they were built, each with its backup.
    const QList<AbstractParameterRow*>& backupList() const { return rows; }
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
    void slot_serialPort_contextMenu(QPoint pos);
    void slot_baudrate_contextMenu(QPoint pos);

private:
    // The row of a value about to get its editor: its backup taken now.
    template<typename T> ParameterRow<T>* addRow(T* target);
    void placeRow(const QString& label, QWidget* editor);
    void placeSpanningRow(QWidget* editor);
    HexDecEdit* addHexDecEditor(const QString& label, int* value, uint32_t maximum);
    AbstractArgumentWidget* createArgumentRow(AbstractArgument* value);

    QList<AbstractParameterRow*> rows;
    ChannelSetupWidget* channelSetupWidget = nullptr;
};
