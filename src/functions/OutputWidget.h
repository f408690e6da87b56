#pragma once
// The tile of one low-side or relay output. It decides 20 times a second
// whether its output is on, from the operator's input (mouse, gamepad button,
// function key) and up to four logic channel operands, writes that state to
// the output and to the output's state channel, and colours itself by it. A
// right click opens its configuration, whose editors keep every setting.

#include "dyno/AbstractOutputWidget.h"

#include <QString>

class Argument;
class ArgumentWidget;
class ColorButton;
class GamepadEvent;
class GamepadWidget;
class IconButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QTimer;

class OutputWidget : public AbstractOutputWidget
{
    Q_OBJECT
public:
    enum Kind : int {
        LowSideKind = 0,
        RelayKind = 1
    };
    enum ControlSource : int {
        SourceManual = 0,
        SourceChannel = 1,
        SourceManualOrChannel = 2,
        SourceManualAndChannel = 3
    };

    // kind 1 is a relay, any other a low-side output; index from 0.
    OutputWidget(QWidget* parent, int kind, int index, const QString& defaultUserLabel);

    // A press or release from the mouse, the gamepad, a function key or the toggle operand.
    void manualInput(bool pressed);
    void setOutput(bool on);
    void setOutputIfChanged(bool on);
    Q_INVOKABLE QString getLabelText() const;

    bool twoLineLabel = false;
    int kind = LowSideKind;
    int index = 0;
    // "F5 Rel." or "F1 LS"; the base's name is the settings-key prefix.
    QString outputName;
    bool manualState = false;
    bool outputState = false;
    bool channelState = false;
    bool previousToggleState = false;
    QCheckBox* bistableBox = nullptr;
    QCheckBox* doubleClickBox = nullptr;
    QDoubleSpinBox* offTimeBox = nullptr;
    ArgumentWidget* offArgumentWidget = nullptr;
    ArgumentWidget* toggleArgumentWidget = nullptr;
    ArgumentWidget* gateArgumentWidget = nullptr;
    ColorButton* inactiveColorButton = nullptr;
    ColorButton* activeColorButton = nullptr;
    ColorButton* partialColorButton = nullptr;
    bool gateOpen = true;
    IconButton* iconButton = nullptr;
    QComboBox* controlSourceBox = nullptr;
    ArgumentWidget* argumentWidget = nullptr;
    QCheckBox* gateOffBox = nullptr;
    Argument* argument = nullptr;
    GamepadEvent* gamepadEvent = nullptr;
    GamepadWidget* gamepadWidget = nullptr;
    QTimer* updateTimer = nullptr;
    QTimer* autoOffTimer = nullptr;
    QLineEdit* userLabelEdit = nullptr;

public slots:
    void updateAppearance() override;
    // Binds the operands and starts the 50 ms evaluation; once, after construction.
    void refresh() override;
    void validateArguments() override;
    void setMultiLine(bool multiLine) override;
    // The three background colours adapted to the theme, after it changed.
    virtual void applyButtonColors();

    void slot_updateOutput();
    void slot_autoOff();
    void slot_labelChanged();
    void slot_controlSourceChanged();
    void slot_bistableChanged(bool state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The colour shows the manual part too, so every change of it repaints.
    void setManualState(bool on);
    void writeStateChannel(double value);
};
