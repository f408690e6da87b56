#pragma once
// The feed-forward term of a brake controller: a base value, optionally scaled
// by the engine-to-roller speed ratio and by up to three characteristic curves
// of other channels. A row of an enable box and a button that opens the set-up
// dialog with live previews; every value is stored under the key prefix.

#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class CustomCorrectionWidget;
class RunChannel;
class SpinBoxWithUnit;

class BrakeControllerFF : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MultiplierCount = 3;
    static constexpr int PreviewIntervalMs = 100;

    BrakeControllerFF(QWidget* parent, const QString& keyPrefix, const QString& setupTitle, const QString& buttonSuffix,
                      const QList<RunChannel*>& multiplierArguments, const QList<QList<QPointF>>& multiplierCurves);

    // The term as a fraction: 0 unless "FF" is checked or for a preview. The
    // controller never gets a value that is not finite.
    double computeFeedForward(bool preview);
    void disableAndHide();
    void disable();

    QCheckBox* enableBox() const { return enableFF; }
    QPushButton* setupButton() const { return setup; }
    QDialog* setupDialog() const { return dialog; }
    SpinBoxWithUnit* baseValueEditor() const { return baseValue; }
    QCheckBox* speedRatioBox() const { return multiplyBySpeedRatio; }
    QLabel* speedRatioLabel() const { return speedRatioText; }
    QCheckBox* multiplierBox(int i) const { return i >= 0 && i < MultiplierCount ? multiplierEnabled[i] : nullptr; }
    QLabel* multiplierLabel(int i) const { return i >= 0 && i < MultiplierCount ? multiplierText[i] : nullptr; }
    CustomCorrectionWidget* multiplierEditor(int i) const
    {
        return i >= 0 && i < MultiplierCount ? multipliers[i] : nullptr;
    }
    QLabel* previewLabel() const { return preview; }

public slots:
    void slot_enableChanged(int state);
    void slot_updatePreviews();

private:
    RunChannel* speedRatio = nullptr;
    QCheckBox* enableFF = nullptr;
    QPushButton* setup = nullptr;
    QDialog* dialog = nullptr;
    SpinBoxWithUnit* baseValue = nullptr;
    QCheckBox* multiplyBySpeedRatio = nullptr;
    QLabel* speedRatioText = nullptr;
    QCheckBox* multiplierEnabled[MultiplierCount] = {};
    QLabel* multiplierText[MultiplierCount] = {};
    CustomCorrectionWidget* multipliers[MultiplierCount] = {};
    QLabel* preview = nullptr;
    QTimer previewTimer;
    // A value that is not finite is logged once until a finite one comes again.
    bool notFiniteLogged = false;
};
