#pragma once
// A lamp: a rectangle in the active or the inactive colour with the channel's
// name on it, lit while the value is non-zero, while the channel warns, or
// while its alarm is active, as configured.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

class ColorButton;
class QComboBox;
class QDialog;

class RMdiIndicator : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    // What lights the lamp: the index of "Indicate".
    enum Indicate {
        IndicateValue = 0,
        IndicateWarning = 1,
        IndicateAlarm = 2
    };

    explicit RMdiIndicator(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void setChannel(RunChannel* channel) override;
    void configureWidget() override;
    void updateDisplay(qint64 nowMs) override;

    bool isActive() const { return indicatorActive; }
    int indicateType() const { return type; }
    QColor activeColor() const;
    QColor inactiveColor() const;
    QDialog* configurationDialog() const { return dialog; }
    // A new lamp's size, also when its sub-window sizes it.
    QSize sizeHint() const override { return QSize(100, 50); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool indicatorActive = false;
    // Kept apart from the box: an index the box lacks stays "off" and is written back.
    int type = IndicateValue;
    QDialog* dialog = nullptr;
    QComboBox* typeBox = nullptr;
    ColorButton* inactiveButton = nullptr;
    ColorButton* activeButton = nullptr;
};
