#pragma once
// Overrides a remote value by a channel: while the override is enabled, the
// channel's value is sent every 40 ms.

#include <QFrame>

class ArgumentWidget;
class QCheckBox;
class QTimer;

class RemoteValueWidget : public QFrame
{
    Q_OBJECT
public:
    explicit RemoteValueWidget(QWidget* parent = nullptr);

    // Fixes the operand's quantity and makes it a channel, without a type choice.
    void restrictArgument(int quantity);
    // Keeps both parts under "UserSetting/" + object name + "-enable" / "-argument".
    void bindToSettings();

    QCheckBox* enableCheckBox = nullptr;
    ArgumentWidget* valueEditor = nullptr;
    QTimer* tickTimer = nullptr;

signals:
    void signal_updateSignal(double value);

public slots:
    void slot_checkboxChange(int state);
    void slot_tick();
};
