#pragma once
// One channel's value as a vertical bar against a scale, with a strip left of
// the scale marking the warning and alarm zones, the channel's name reading
// upwards along the left edge and the unit above the scale. The bar's colour
// can follow the channel's state.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include <QStaticText>

#include <limits>

class ColorButton;
class QCheckBox;
class QDialog;
class QSpinBox;

class RMdiBar : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    // The scale in display units, single precision as drawn.
    struct Scale_t
    {
        float lo = 0.0f;
        float hi = 1.0f;
        float step = 0.0f;
        float span = 1.0f;
        int intervals = 0;
    };

    explicit RMdiBar(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void setChannel(RunChannel* channel) override;
    void configureWidget() override;
    void resetAutorange() override;
    void updateDisplay(qint64 nowMs) override;
    void adaptColorsToTheme() override;

    // The scale for a display range and a tick count hint. A range that is
    // empty or backward is widened (hi = lo + 0.1 |lo| + 1); a bound that is
    // not finite gives [0, 1].
    static Scale_t scaleFor(double lo, double hi, int tickCountHint);
    // The scale's labels from the top, in the decimals given or as many as its
    // step needs; empty without intervals.
    static QStringList scaleLabels(const Scale_t& scale, int decimals);
    // The scale the next paint draws.
    Scale_t currentScale() const;

    double getShownValue() const { return shownValue; }
    double getDataMin() const { return dataMin; }
    double getDataMax() const { return dataMax; }
    int tickCountHint() const;
    bool autoBarColor() const;
    QDialog* configurationDialog() const { return dialog; }
    // In the order bar, alarm low, alarm high, OK, warning low, warning high.
    QList<ColorButton*> colorButtons() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorButton* addColorRow(const QString& label, const QString& key, const QColor& initial);

    double shownValue = std::numeric_limits<double>::quiet_NaN();
    double dataMax = std::numeric_limits<double>::quiet_NaN();
    double dataMin = std::numeric_limits<double>::quiet_NaN();
    bool lastAlarmState = false;
    QStaticText unitText;
    QDialog* dialog = nullptr;
    QSpinBox* tickBox = nullptr;
    QCheckBox* autoColorBox = nullptr;
    ColorButton* barButton = nullptr;
    ColorButton* alarmLowButton = nullptr;
    ColorButton* warningLowButton = nullptr;
    ColorButton* okButton = nullptr;
    ColorButton* warningHighButton = nullptr;
    ColorButton* alarmHighButton = nullptr;
};
