/*
 * Builds a form that edits one device's settings beside a view of its traffic. The rows are handed
 * the addresses of the device's own fields, so the device must outlive the dialog. The buttons
 * drive that same object: one runs its initialisation, the other sends typed text. The resulting
 * traffic and port errors come back through the device's signals, to the log and to a message.
 */
#include "devices/SerialInputDeviceDialog.h"

#include "devices/SerialCommLog.h"
#include "devices/SerialInputDevice.h"
#include "lib/Tools.h"
#include "tables/ParameterEditorManager.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SerialInputDeviceDialog::SerialInputDeviceDialog(QWidget* parent, SerialInputDevice* device)
    : AbstractParameterEditorDialog(parent)
    , device(device)
{
    setWindowTitle(tr("Serial Input Device"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto* form = new QFormLayout;
    left->addLayout(form);
    // Set before the first add call, because the rows below are added without naming a layout.
    editorManager->formLayout = form;
    ParameterEditorManager* m = editorManager;

    m->addLineEditor(tr("Name"), &device->name);
    m->addLayoutLine();
    m->addSerialPortEditor(tr("Serial port"), &device->serialPort);
    m->addBaudRateEditor(tr("Baudrate"), &device->baudrate);
    m->addDataBitsEditor(tr("Data bits"), &device->dataBits);
    m->addParityEditor(tr("Parity"), &device->parity);
    m->addStopBitsEditor(tr("Stop bits"), &device->stopBits);
    m->addFlowControlEditor(tr("Flow control"), &device->flowControl);
    m->addPlainTextEditor(tr("Init commands"), &device->initCommands);
    // Both waits are bounded by 0.005 and 10.0 seconds. The wait alone decides when a reply is
    // read, so a value too short for the instrument cuts its reply off.
    m->addDoubleEditor(tr("Init response wait time"), &device->initResponseWaitTime, 0.005, 10.0, 3);
    m->addDoubleEditor(tr("Data response wait time"), &device->dataResponseWaitTime, 0.005, 10.0, 3);
    m->addLineEndingEditor(tr("New line type"), &device->newLineType);
    m->addBoolEditor(tr("Remove reply spaces"), &device->removeReplySpaces);
    m->addBoolEditor(tr("Remove reply echo"), &device->removeReplyEcho);
    m->addCommandFormatEditor(tr("Command format"), &device->commandFormat);
    m->addReplyFormatEditor(tr("Reply format"), &device->replyFormat);
    m->addLayoutLine();

    initializeButton = new QPushButton(tr("Run device initialization"), this);
    form->addRow(initializeButton);
    connect(initializeButton, &QPushButton::clicked, device, &SerialInputDevice::slot_deviceInit);
    auto* customRow = new QHBoxLayout;
    sendButton = new QPushButton(tr("Send custom command"), this);
    customCommandEdit = new QLineEdit(this);
    customRow->addWidget(sendButton);
    customRow->addWidget(customCommandEdit);
    form->addRow(customRow);
    connect(sendButton, &QPushButton::clicked, this, &SerialInputDeviceDialog::slot_sendCustomCommand);
    m->addLayoutLine();
    left->addStretch();
    left->addWidget(buttonBox);

    log = new SerialCommLog(this);
    // Stretch 5 against 1 gives the traffic about five sixths of the width.
    columns->addWidget(log, 5);
    connect(device, &SerialInputDevice::signal_socketError, this, &SerialInputDeviceDialog::slot_socketError);
    connect(device, &SerialInputDevice::signal_newDataToLog, log, &SerialCommLog::slot_newData);
    resize(1000, 700);
}

SerialInputDeviceDialog::~SerialInputDeviceDialog() = default;

void SerialInputDeviceDialog::slot_sendCustomCommand()
{
    // The text is read at the click and goes out as an init command, not as a channel's data
    // command.
    device->writeInitCommand(customCommandEdit->text());
}

void SerialInputDeviceDialog::slot_socketError(const QString& error)
{
    showError(error, this);
}

// QDialog passes both accept and reject through here, so the port is closed whether the edits are
// kept or dropped.
void SerialInputDeviceDialog::done(int result)
{
    // The edited copy lets go of the port before the device in service takes the settings.
    device->closeSerialPort();
    AbstractParameterEditorDialog::done(result);
}
