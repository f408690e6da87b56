#pragma once
// A loss model edited as a curve over speed (0 to 83.25 m/s). The edited copy
// is the dialog's result; the constructor runs the dialog modally.

#include <QDialog>
#include <QList>

class LossModelEditor;
class VectorChannel;
class VectorScatterPlot;

class LossModelEditorDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int CurvePoints = 1000;

    LossModelEditorDialog(QWidget* parent, const QList<double>& list);
    ~LossModelEditorDialog() override;

    // The edited model, five coefficients.
    const QList<double>& lossModel() const { return model; }
    VectorScatterPlot* comparisonPlot() const { return plot; }
    LossModelEditor* editor() const { return modelEditor; }

public slots:
    void slot_updateLossModelVisualization();

private:
    VectorScatterPlot* plot = nullptr;
    LossModelEditor* modelEditor = nullptr;
    VectorChannel* speedChannel = nullptr;
    QList<double> model;
};
