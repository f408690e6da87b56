#pragma once
// The registry of opened runs: one RunData per run file for the whole program,
// created on demand and deleted only all together. Runs are keyed by the file's
// canonical path, so two spellings of one file share one run (and one open HDF5
// handle). Whoever keeps a run across calls holds it as QPointer<RunData>: the
// run's signal_aboutToClose and the registry's signal_aboutToCloseAllRuns come
// before the runs are deleted, and the pointers are null afterwards.

#include "lib/Hook.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class ProgressWidget;
class RunData;

class OpenedRunsManager : public QObject
{
    Q_OBJECT

public:
    OpenedRunsManager();
    ~OpenedRunsManager() override;

    // The run of the file, opened when needed; null (registry unchanged) when
    // the file does not exist or cannot be opened, and then *whyNot says why in
    // words. Nothing of the file is read yet: callers load what they need.
    RunData* openRun(const QString& fileName, QString* whyNot = nullptr);
    // The registered run of the file, or null; opens nothing.
    RunData* findRun(const QString& fileName) const;
    // Tells every holder, then deletes every run and empties the registry.
    void closeAllRuns();
    int runCount() const { return int(runs.size()); }
    QList<RunData*> getRuns() const { return runs.values(); }

    // The status bar part whose sub-progress shows a run's reading progress.
    void setProgressWidget(ProgressWidget* widget);
    // Called with every new run, e.g. to connect the run and project list
    // models to its information signals.
    using RunConnector = Hook<void(RunData* run)>;
    RunConnector& runConnector() { return connector; }

    // The key a file name is registered under: its canonical path (empty when
    // the file does not exist).
    static QString registryKey(const QString& fileName);

signals:
    void signal_aboutToCloseAllRuns();

private:
    QMap<QString, RunData*> runs;
    // Every spelling seen so far -> its registry key, so a known name finds its
    // run even when the file has gone meanwhile.
    QMap<QString, QString> keyOfName;
    QPointer<ProgressWidget> progressWidget;
    RunConnector connector;
};

// The process-wide registry (created by RunsModule::createObjects).
extern OpenedRunsManager& openedRunsManager;
