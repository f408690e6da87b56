#pragma once
// One opened run: what its run file holds, in memory. So far this holds what
// RunFile reads (settings, information fields, frames) and forwards the file's
// read progress; the channels, selection and recalculation are built on it.

#include "runs/RunFieldCatalogue.h"
#include "runs/RunFrames.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class RunFile;

class RunData : public QObject
{
    Q_OBJECT

public:
    explicit RunData(const QString& fileName, QObject* parent = nullptr);
    ~RunData() override;

    const QString& getFileName() const { return fileName; }
    RunFile* getRunFile() const { return runFile; }

    // Stored value, or the default when it is null.
    QVariant getRunInfo(RunListFieldId id, const QVariant& defaultValue = {}) const;
    QVariant getProjectInfo(ProjectListFieldId id, const QVariant& defaultValue = {}) const;
    const QList<QVariant>& getRunInfoList() const { return runInfo; }
    const QList<QVariant>& getProjectInfoList() const { return projectInfo; }

    // Dyno settings of the run by instance key.
    const QMap<QString, QVariant>& getDynoSettings() const { return dynoSettings; }
    QVariant getDynoSettingByKey(const QString& key, const QVariant& defaultValue = {}) const;

    RunFrames& getFrames() { return frames; }
    const RunFrames& getFrames() const { return frames; }

    bool isOldRollerNumbering() const { return oldRollerNumbering; }

signals:
    void signal_progress(float fraction);

private:
    friend class RunFile;

    // Called by the run-information reader after the fields were read.
    void runInfoRead();

    RunFile* runFile = nullptr;
    QList<QVariant> projectInfo;
    QList<QVariant> runInfo;
    QString fileName;
    QMap<QString, QVariant> dynoSettings;
    RunFrames frames;
    bool oldRollerNumbering = true;
};
