/*
 * Draws a loss model as power over speed and redraws it while its coefficients are edited. The
 * editor widget writes straight into the dialog's own copy of the model, and its delayed change
 * signal leads to the redraw slot. Speeds are sampled once in SI units and kept for the dialog's
 * lifetime; powers are computed again on each redraw. Since the edits go into the copy at once,
 * closing the dialog without applying does not undo them, and the caller has to look at the dialog
 * result.
 */
#include "tools/LossModelEditorDialog.h"

#include "analysis/VectorScatterPlot.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/VectorChannel.h"
#include "tools/LossModelEditor.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

ChannelSetup* editorDialogSetupOf(ChannelId id)
{
    // May return null, so the redraw tests the setup before using it.
    RunChannel* channel = channels.getChannel(id, 0);
    return channel ? channel->setup : nullptr;
}

} // namespace

LossModelEditorDialog::LossModelEditorDialog(QWidget* parent, const QList<double>& list)
    : QDialog(parent)
    , model(list)
{
    setWindowTitle(tr("Loss Model Editor"));
    resize(700, 700);
    auto* layout = new QVBoxLayout(this);
    plot = new VectorScatterPlot(this);
    plot->setToolTip(tr("Loss data from run compared with loss data from model"));
    plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(plot, 1);
    modelEditor = new LossModelEditor(&model, this);
    connect(modelEditor, &LossModelEditor::signal_lossModelChanged, this,
            &LossModelEditorDialog::slot_updateLossModelVisualization);
    layout->addWidget(modelEditor);
    auto* apply = new QPushButton(tr("Apply Loss Model changes"), this);
    apply->setFocusPolicy(Qt::NoFocus);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(apply);

    // Brings a shorter or longer list to exactly five entries. The editor holds a pointer to the
    // list object itself, so resizing after its creation is fine.
    model.resize(5, 0.0);
    modelEditor->updateEditors();
    speedChannel = new VectorChannel(editorDialogSetupOf(ChannelId::dynoSpeed), 100.0, nullptr);
    QList<double>& speeds = speedChannel->getRawValuesForWrite();
    speeds.resize(CurvePoints);
    // Steps of 1/12 m/s: the last index, 999, gives 83.25 m/s, which is 299.7 km/h.
    for (int k = 0; k < CurvePoints; ++k)
        speeds[k] = k / 12.0;
    // Showing the values in the editor emits no change, so the first curve is drawn explicitly,
    // once the speeds it reads exist.
    slot_updateLossModelVisualization();
    // Blocks until the dialog is closed, so everything has to be set up before this call.
    exec();
}

LossModelEditorDialog::~LossModelEditorDialog()
{
    delete speedChannel;
}

void LossModelEditorDialog::slot_updateLossModelVisualization()
{
    VectorChannel power(editorDialogSetupOf(ChannelId::dynoLossPowerFromSpeed), 100.0, nullptr);
    if (power.setup)
        power.setup->displayName = tr("Loss Model Power");
    const QList<double>& speeds = speedChannel->getRawValues();
    QList<double> xs(speeds.size());
    QList<double> ys(speeds.size());
    const Unit* speedUnit = Units::defaultUnit(QuantitySpeed);
    // The channel's own unit wins, then the default power unit; with neither, the SI value is
    // plotted.
    const Unit* powerUnit = power.setup && power.setup->unit ? power.setup->unit : Units::defaultUnit(QuantityPower);
    for (qsizetype k = 0; k < speeds.size(); ++k) {
        xs[k] = speedUnit ? speedUnit->fromSI(speeds.at(k)) : speeds.at(k);
        // The model is evaluated with the SI speed; units are converted only for the plotted
        // numbers.
        const double p = lossModelValue(model, speeds.at(k));
        ys[k] = powerUnit ? powerUnit->fromSI(p) : p;
    }
    plot->setCurveData(1, power.getDisplayNameWithUnit(), xs, ys);
    plot->setXAxisLabel(tr("Speed") + QStringLiteral(" [") + (speedUnit ? speedUnit->name : QString())
                        + QStringLiteral("]"));
}
