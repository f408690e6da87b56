#pragma once
// A spin box in an input channel's unit, writing through the channel's
// filter; its digits grow with the widget. It follows the channel's value;
// bound to another kind of channel it only shows it.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include <QTimer>

class QFrame;
class QLabel;
class SafeSpinBox;

class RMdiInputSpinBox : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    explicit RMdiInputSpinBox(AbstractMdi* mdi);

    void selectItem() override;
    void setChannel(RunChannel* channel) override;

    SafeSpinBox* spinBox() const { return box; }
    QLabel* titleLabel() const { return label; }

public slots:
    void slot_channelSetupChanged() override;
    void slot_updateSpinBoxFontSize();
    void slot_channelValueChanged(double value);
    void slot_spinBoxSIValueChanged(double valueSI);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* frame = nullptr;
    QLabel* label = nullptr;
    SafeSpinBox* box = nullptr;
    QTimer fontTimer;
    // Set while the box shows a channel value, so it is not written back.
    bool showingChannelValue = false;
};
