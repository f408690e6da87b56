#pragma once
// The editor of one serial input channel: command, regular expression,
// scaling, input unit and setup on the left, the device's traffic on the
// right; "Test command" sends the command as it stands to the device now.

#include "tables/AbstractParameterEditorDialog.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class SerialCommLog;
class SerialInputChannel;
class SerialInputDevice;
class UnitComboBox;

class SerialInputChannelDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    SerialInputChannelDialog(QWidget* parent, SerialInputChannel* channel, SerialInputDevice* device);
    ~SerialInputChannelDialog() override;

    bool validateInput() override;

    SerialCommLog* trafficLog() const { return log; }
    UnitComboBox* inputUnitEditor() const { return inputUnitBox; }
    QPushButton* testButton() const { return testCommandButton; }
    QDoubleSpinBox* multiplierEditor() const { return multiplierBox; }
    QDoubleSpinBox* dividerEditor() const { return dividerBox; }

private slots:
    void slot_testCommand();
    void slot_channelSetupChanged();
    void slot_socketError(const QString& error);

private:
    SerialInputChannel* channel;
    SerialInputDevice* device;
    SerialCommLog* log = nullptr;
    UnitComboBox* inputUnitBox = nullptr;
    QPushButton* testCommandButton = nullptr;
    QDoubleSpinBox* multiplierBox = nullptr;
    QDoubleSpinBox* dividerBox = nullptr;
};
