#pragma once
// One channel's value on a dial of 290 degrees: a needle over ticks and tick
// labels, a rim band of the alarm, warning and OK zones, the name, unit and
// value as text, and optional needles holding the highest and lowest value
// seen. During a warning or an active alarm the dial takes the state colour.
// It takes a value at most every 50 ms.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include <QPair>

#include <limits>

class ColorButton;
class QCheckBox;
class QDialog;
class QSpinBox;
class QcColorBand;
class QcDegreesItem;
class QcGaugeWidget;
class QcLabelItem;
class QcNeedleItem;
class QcValuesItem;

class RMdiGauge : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    static constexpr float MinDegree = -55.0f;
    static constexpr float MaxDegree = 235.0f;
    static constexpr qint64 UpdateIntervalMs = 50;

    explicit RMdiGauge(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void setChannel(RunChannel* channel) override;
    void configureWidget() override;
    void resetAutorange() override;
    void updateDisplay(qint64 nowMs) override;
    void resetMaxIndicator() override;
    void resetMinIndicator() override;

    // The dial's background, and the text colour (black or white) for it on
    // the ticks, tick labels and labels.
    void setGaugeColors(const QColor& background);

    // The zone band for a range and the limits in display units (±infinity: off).
    struct Zones_t
    {
        float alarmLow, warningLow, warningHigh, alarmHigh;
    };
    static Zones_t zonesFor(float lo, float hi, double alarmLow, double warningLow, double warningHigh,
                            double alarmHigh);

    QcGaugeWidget* dial() const { return gauge; }
    QcDegreesItem* majorTicks() const { return majorTicksItem; }
    QcDegreesItem* minorTicks() const { return minorTicksItem; }
    QcColorBand* band() const { return bandItem; }
    QcValuesItem* tickLabels() const { return valuesItem; }
    QcLabelItem* unitLabel() const { return unitItem; }
    QcLabelItem* titleLabel() const { return titleItem; }
    QcLabelItem* valueLabel() const { return valueItem; }
    QcNeedleItem* valueNeedle() const { return valueNeedleItem; }
    QcNeedleItem* maxNeedle() const { return maxNeedleItem; }
    QcNeedleItem* minNeedle() const { return minNeedleItem; }
    double getMaxIndicatorValue() const { return maxIndicatorValue; }
    double getMinIndicatorValue() const { return minIndicatorValue; }
    double getDataMin() const { return dataMin; }
    double getDataMax() const { return dataMax; }
    QDialog* configurationDialog() const { return dialog; }
    // In the order alarm low, warning low, OK, warning high, alarm high.
    QList<ColorButton*> colorButtons() const;
    QCheckBox* maxIndicatorBox() const { return maxBox; }
    QCheckBox* minIndicatorBox() const { return minBox; }
    QSpinBox* tickCountBox() const { return tickBox; }

public slots:
    void slot_channelSetupChanged() override;
    // Recomputes the dial from the setup, the tracked values and the dialog.
    void slot_updateGaugeSetup();

protected:
    // Under the dial: the window colour, so the state wash shows over it.
    void paintEvent(QPaintEvent* event) override;

private:
    ColorButton* addColorRow(const QString& label, const QString& key, const QColor& initial);

    static constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
    double shownValue = noValue;
    double dataMin = noValue;
    double dataMax = noValue;
    double minIndicatorValue = noValue;
    double maxIndicatorValue = noValue;

    QcGaugeWidget* gauge = nullptr;
    QcDegreesItem* majorTicksItem = nullptr;
    QcDegreesItem* minorTicksItem = nullptr;
    QcColorBand* bandItem = nullptr;
    QcValuesItem* valuesItem = nullptr;
    QcLabelItem* unitItem = nullptr;
    QcLabelItem* titleItem = nullptr;
    QcLabelItem* valueItem = nullptr;
    QcNeedleItem* valueNeedleItem = nullptr;
    QcNeedleItem* maxNeedleItem = nullptr;
    QcNeedleItem* minNeedleItem = nullptr;

    QDialog* dialog = nullptr;
    QSpinBox* tickBox = nullptr;
    ColorButton* alarmLowButton = nullptr;
    ColorButton* warningLowButton = nullptr;
    ColorButton* okButton = nullptr;
    ColorButton* warningHighButton = nullptr;
    ColorButton* alarmHighButton = nullptr;
    QCheckBox* maxBox = nullptr;
    QCheckBox* minBox = nullptr;
};
