#pragma once
// A horizontal slider (0 to 100) over an input channel's display range,
// writing through the channel's filter. It follows the channel's value; bound
// to another kind of channel it only shows it.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

class QFrame;
class QLabel;
class QScrollBar;

class RMdiInputSlider : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    explicit RMdiInputSlider(AbstractMdi* mdi);

    void selectItem() override;
    void setChannel(RunChannel* channel) override;

    // The slider position of a value over [rangeMin, rangeMax]: rounded, held
    // to 0..100; NaN and an empty or infinite span give 0.
    static int positionOf(double value, double rangeMin, double rangeMax);
    QScrollBar* scrollBar() const { return bar; }
    QLabel* titleLabel() const { return label; }

public slots:
    void slot_channelSetupChanged() override;
    void slot_channelValueChanged(double value);
    void slot_sliderValueChanged(int position);

private:
    QFrame* frame = nullptr;
    QLabel* label = nullptr;
    QScrollBar* bar = nullptr;
};
