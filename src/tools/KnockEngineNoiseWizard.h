#pragma once
// Derives the knock detection's engine noise characteristic of one audio input
// from a run without knocking: the loudest audio level per engine speed bin
// of the selected stretch, widened and filled, with a tolerance margin, loaded
// into the input's "audio_%1_knock_engineNoise" setting.
//
// The constructor asks for the run file and runs the dialog modally; with
// Opening::Prepare it only builds the form, and openRun and the slots drive
// it step by step.

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QPointer>

class QFormLayout;
class QLabel;
class QPushButton;
class RangeSelectionPlot;
class RunData;
class SpinBoxWithUnit;
class VectorChannel;
class VectorScatterPlot;

class KnockEngineNoiseWizard : public QDialog
{
    Q_OBJECT

public:
    // No engine on a dyno turns faster: a higher engine speed is a glitch of
    // the signal, left out of the characteristic.
    static constexpr double MaxEngineSpeedRpm = 50000.0;

    enum class Opening {
        Run,
        Prepare
    };

    KnockEngineNoiseWizard(int audioInput, QWidget* parent, Opening opening = Opening::Run);

    // Asks for the run file, opens and checks it; false when the wizard is not
    // to be shown (nothing chosen, or the failure shown).
    bool openRun();
    void updateCharacteristic();

    RunData* runData() const;
    int selectionStart() const { return startIndex; }
    int selectionCount() const { return sampleCount; }
    const QList<QPointF>& characteristic() const { return points; }
    RangeSelectionPlot* rangePlot() const { return runPlot; }
    VectorScatterPlot* comparisonPlot() const { return scatterPlot; }
    SpinBoxWithUnit* toleranceEditor() const { return tolerance; }
    SpinBoxWithUnit* resolutionEditor() const { return resolution; }
    QPushButton* loadButton() const { return loadCharacteristicButton; }
    // Says how many samples were left out as glitches; hidden when none were.
    QLabel* glitchNotice() const { return glitchLabel; }
    QFormLayout* formLayout() const { return layout; }

public slots:
    void slot_newSelection(double start, double end);
    void slot_marginChanged();
    void slot_engineSpeedResolutionChanged();
    void slot_loadCharacteristic();

private:
    void buildForm();

    int audioInput = 0;
    QPointer<RunData> run;
    QPointer<VectorChannel> engineSpeedChannel;
    QPointer<VectorChannel> audioLevelChannel;
    int startIndex = 0;
    int sampleCount = 0;
    QList<QPointF> points;
    QFormLayout* layout = nullptr;
    RangeSelectionPlot* runPlot = nullptr;
    SpinBoxWithUnit* tolerance = nullptr;
    SpinBoxWithUnit* resolution = nullptr;
    VectorScatterPlot* scatterPlot = nullptr;
    QPushButton* loadCharacteristicButton = nullptr;
    QLabel* glitchLabel = nullptr;
};
