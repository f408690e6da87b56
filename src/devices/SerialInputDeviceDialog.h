#pragma once
// The editor of one serial input device: its port and reply settings on the
// left, the device's traffic on the right. The table opens it on a copy of
// the device; the buttons act on that copy, whose port is closed again when
// the dialog closes, so the device in service can reopen it.

#include "tables/AbstractParameterEditorDialog.h"

class QLineEdit;
class QPushButton;
class SerialCommLog;
class SerialInputDevice;

class SerialInputDeviceDialog : public AbstractParameterEditorDialog
{
    Q_OBJECT
public:
    SerialInputDeviceDialog(QWidget* parent, SerialInputDevice* device);
    ~SerialInputDeviceDialog() override;

    void done(int result) override;

    SerialCommLog* trafficLog() const { return log; }
    QLineEdit* customCommandEditor() const { return customCommandEdit; }
    QPushButton* initButton() const { return initializeButton; }
    QPushButton* customCommandButton() const { return sendButton; }

private slots:
    void slot_sendCustomCommand();
    void slot_socketError(const QString& error);

private:
    SerialInputDevice* device;
    SerialCommLog* log = nullptr;
    QLineEdit* customCommandEdit = nullptr;
    QPushButton* initializeButton = nullptr;
    QPushButton* sendButton = nullptr;
};
