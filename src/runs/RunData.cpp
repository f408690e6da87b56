#include "runs/RunData.h"

#include "runs/RunFile.h"

RunData::RunData(const QString& fileName, QObject* parent)
    : QObject(parent)
    , fileName(fileName)
{
    runFile = new RunFile(this);
    connect(runFile, &RunFile::signal_progress, this, &RunData::signal_progress);
    projectInfo = QList<QVariant>(ProjectField_COUNT);
    runInfo = QList<QVariant>(RunField_COUNT);
}

RunData::~RunData()
{
    delete runFile;
    runFile = nullptr;
}

QVariant RunData::getRunInfo(RunListFieldId id, const QVariant& defaultValue) const
{
    if (id < 0 || id >= runInfo.size() || runInfo.at(id).isNull())
        return defaultValue;
    return runInfo.at(id);
}

QVariant RunData::getProjectInfo(ProjectListFieldId id, const QVariant& defaultValue) const
{
    if (id < 0 || id >= projectInfo.size() || projectInfo.at(id).isNull())
        return defaultValue;
    return projectInfo.at(id);
}

QVariant RunData::getDynoSettingByKey(const QString& key, const QVariant& defaultValue) const
{
    return dynoSettings.value(key, defaultValue);
}

void RunData::runInfoRead()
{
}
