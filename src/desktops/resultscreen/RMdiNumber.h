#pragma once
// The current value of one channel as large text filling the widget, the
// channel's name top right and the unit beside the value. The text changes at
// most once per refresh-rate limit, can mark values beyond a fixed range, shows
// a strip at the left edge when it is too wide, and the widget is washed in the
// state colour during a warning or an active alarm.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include <QStaticText>

class QCheckBox;
class QDialog;
class QSpinBox;

class RMdiNumber : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    explicit RMdiNumber(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void setChannel(RunChannel* channel) override;
    void configureWidget() override;
    void updateDisplay(qint64 nowMs) override;

    QString getValueText() const { return valueText; }
    QString getUnitText() const { return unitText.text(); }
    bool clipsValues() const;
    int unitFontSize() const;
    int refreshRateLimit() const;
    QDialog* configurationDialog() const { return dialog; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isLabelledQuantity() const;

    QString valueText = QStringLiteral("0");
    QStaticText unitText;
    bool lastAlarmState = false;
    QDialog* dialog = nullptr;
    QCheckBox* clipBox = nullptr;
    QSpinBox* unitSizeBox = nullptr;
    QSpinBox* refreshBox = nullptr;
};
