/*
 * Edits a coefficient list in place through a pointer to the creator's list, so there is no
 * separate result to fetch. Typing reaches the list at once through slot_modelEdited, while
 * loading, zeroing and pasting replace list values first and then refresh the fields. All of these
 * routes restart one shared timer, whose timeout emits the change signal, so a burst of edits
 * leads to a single announcement.
 */
#include "tools/LossModelEditor.h"

#include "app/paths/PathSaver.h"
#include "dyno/DynoSettingId.h"
#include "lib/Tools.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "tools/LossModelClipboard.h"
#include "tools/LossModelFields.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LossModelEditor::LossModelEditor(QList<double>* list, QWidget* parent)
    : QWidget(parent)
    , list(list)
{
    // Single shot: each start() during the wait begins the interval again, so edits at 0, 300 and
    // 600 ms are announced once, at 1100 ms.
    changeTimer.setSingleShot(true);
    changeTimer.setInterval(ChangeDelayMs);
    connect(&changeTimer, &QTimer::timeout, this, &LossModelEditor::signal_lossModelChanged);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(new QLabel(tr("Loss") + QStringLiteral("(v)="), this));
    for (int i = 0; i < LossModelClipboard::FieldCount; ++i) {
        SciNotDoubleSpinBox* box = LossModelFields::create(i, this);
        // Connected after create() has set the initial 0, so building the row stores nothing in
        // the list.
        connect(box, &QDoubleSpinBox::valueChanged, this, &LossModelEditor::slot_modelEdited);
        fields.append(box);
    }
    const QStringList terms = LossModelFields::termTexts(QStringLiteral("v"));
    // Field 0 is hidden and has no term label; it is still laid out so that field index and
    // coefficient index stay equal.
    layout->addWidget(fields.at(0));
    for (int i = 1; i < LossModelClipboard::FieldCount; ++i) {
        layout->addWidget(fields.at(i));
        auto* term = new QLabel(terms.at(i), this);
        // The fourth-power term contains a sup tag, which plain text would show literally.
        term->setTextFormat(Qt::RichText);
        layout->addWidget(term);
    }
    loadFromRunButton = new QPushButton(tr("Load from run file"), this);
    loadFromRunButton->setFocusPolicy(Qt::NoFocus);
    connect(loadFromRunButton, &QPushButton::clicked, this, &LossModelEditor::slot_loadModelFromAnotherRun);
    layout->addWidget(loadFromRunButton);
    zeroModelButton = new QPushButton(tr("Zero Loss Model"), this);
    zeroModelButton->setFocusPolicy(Qt::NoFocus);
    connect(zeroModelButton, &QPushButton::clicked, this, &LossModelEditor::slot_lossModelZero);
    layout->addWidget(zeroModelButton);
    layout->addStretch();

    auto* copy = new QAction(tr("Copy"), this);
    connect(copy, &QAction::triggered, this, &LossModelEditor::slot_copyToClipboard);
    auto* paste = new QAction(tr("Paste"), this);
    connect(paste, &QAction::triggered, this, &LossModelEditor::slot_pasteFromClipboard);
    addAction(copy);
    addAction(paste);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LossModelEditor::updateEditors()
{
    LossModelFields::show(fields, *list);
}

void LossModelEditor::slot_modelEdited(double coefValue)
{
    // sender() names the edited field only while a field's signal is being delivered; a direct
    // call has no sender and changes nothing.
    if (LossModelFields::store(sender(), coefValue, list))
        changeTimer.start();
}

void LossModelEditor::slot_loadModelFromAnotherRun()
{
    const QString fileName
        = pathSaver.getOpenFileName(PathSaver::OpenRun, tr("Select run log file for Loss Model creation"));
    if (fileName.isEmpty())
        return;
    RunData* run = openedRunsManager.openRun(fileName);
    if (!run) {
        showError(tr("Can't open file ") + fileName, this);
        return;
    }
    if (run->loadDynoSettings()) { // true means failure
        showError(tr("Error loading loss model from file"), this);
        return;
    }
    // The list is replaced only after every check has passed, so a cancelled dialog or a failed
    // load keeps the current model.
    const QList<double> model = toDoubleList(run->getDynoSetting(IdLossModel, 0));
    if (model.isEmpty()) {
        showError(tr("No loss model present in selected run"), this);
        return;
    }
    *list = model;
    updateEditors();
    // updateEditors() blocks the field signals, so the timer has to be started here or the new
    // model would go unannounced.
    changeTimer.start();
}

void LossModelEditor::slot_lossModelZero()
{
    for (double& c : *list)
        c = 0.0;
    updateEditors();
    changeTimer.start();
}

void LossModelEditor::slot_copyToClipboard()
{
    LossModelClipboard::copy(*list);
}

void LossModelEditor::slot_pasteFromClipboard()
{
    QList<double> values;
    if (!LossModelClipboard::paste(&values))
        return;
    // Compared before the assignment, and exactly: the clipboard carries four decimals, so copying
    // 123.456 and pasting it back gives 123.46, which counts as a change.
    const bool changed = *list != values;
    *list = values;
    updateEditors();
    // A field edit would have started it; the fields were refreshed silently.
    if (changed)
        changeTimer.start();
}
