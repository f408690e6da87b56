/*
 * Opens run files on demand and hands out one shared RunData per canonical path. Two maps work
 * together: one leads from a spelling that opened a run to its key, the other from the key to the
 * run. A lookup tries the spelling first and goes to the disk only when that finds nothing.
 * Closing works on a snapshot of the runs: holders are told first, then the runs are deleted.
 */
#include "runs/OpenedRunsManager.h"

#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QFileInfo>

OpenedRunsManager::OpenedRunsManager()
    : QObject(nullptr)
{ }

OpenedRunsManager::~OpenedRunsManager()
{
    closeAllRuns();
}

QString OpenedRunsManager::registryKey(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    return QFileInfo(fileName).canonicalFilePath();
}

RunData* OpenedRunsManager::findRun(const QString& fileName) const
{
    // An unknown name gives an empty key here. No run is registered under an empty key, so the
    // lookup goes on to the disk.
    if (RunData* run = runs.value(keyOfName.value(fileName), nullptr))
        return run;
    const QString key = registryKey(fileName);
    return key.isEmpty() ? nullptr : runs.value(key, nullptr);
}

RunData* OpenedRunsManager::openRun(const QString& fileName, QString* whyNot)
{
    const auto known = keyOfName.constFind(fileName);
    // A name can outlive its run when a holder asks for it again during a close; it is then looked
    // up on disk like a new one.
    if (known != keyOfName.constEnd())
        if (RunData* run = runs.value(*known, nullptr))
            return run;
    const QString key = registryKey(fileName);
    if (key.isEmpty() || !QFileInfo(key).isFile()) {
        if (whyNot)
            *whyNot = key.isEmpty() ? tr("the file does not exist") : tr("it is not a regular file");
        return nullptr;
    }
    if (RunData* run = runs.value(key, nullptr)) {
        keyOfName.insert(fileName, key);
        return run;
    }
    auto* run = new RunData(fileName);
    if (run->openFile()) {
        // Copied before the run is deleted, because the run file goes with it.
        if (whyNot)
            *whyNot = run->getRunFile()->errorText();
        delete run;
        return nullptr;
    }
    // Registered before the connector is called, so a lookup made from there finds this run.
    runs.insert(key, run);
    keyOfName.insert(fileName, key);
    if (progressWidget)
        connect(run, &RunData::signal_progress, progressWidget.data(), &ProgressWidget::slot_setSubProgress);
    connector(run);
    return run;
}

void OpenedRunsManager::closeAllRuns()
{
    if (runs.isEmpty())
        return;
    emit signal_aboutToCloseAllRuns();
    // Holders may drop or reopen runs while being told; delete what was
    // registered when the close began, and keep anything opened meanwhile out.
    const QMap<QString, RunData*> closing = runs;
    keyOfName.clear();
    // Each run is announced before the first one is deleted.
    for (RunData* run : closing)
        emit run->signal_aboutToClose(run->getFileName());
    for (auto it = closing.cbegin(); it != closing.cend(); ++it) {
        runs.remove(it.key());
        delete it.value();
    }
    if (!runs.isEmpty()) {
        // Opened by a holder during the notice: closed too, nothing dangles.
        const QList<RunData*> late = runs.values();
        runs.clear();
        keyOfName.clear();
        qDeleteAll(late);
    }
}

void OpenedRunsManager::setProgressWidget(ProgressWidget* widget)
{
    // Null when the old widget is already destroyed; Qt has cut its connections then.
    ProgressWidget* previous = progressWidget.data();
    progressWidget = widget;
    for (RunData* run : std::as_const(runs)) {
        if (previous)
            disconnect(run, &RunData::signal_progress, previous, &ProgressWidget::slot_setSubProgress);
        if (widget)
            connect(run, &RunData::signal_progress, widget, &ProgressWidget::slot_setSubProgress);
    }
}
