#pragma once
// What RunFile::readAll reads of a run file, handed to the run in one piece.

#include "runs/RunFrames.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct RunFileContents_t
{
    // Dyno settings in force when the run was recorded, by instance key.
    QMap<QString, QVariant> dynoSettings;
    // One value per ProjectListFieldId / RunListFieldId; null when not stored.
    QList<QVariant> projectInfo;
    QList<QVariant> runInfo;
    RunFrames frames;
    // Recorded before version 4.9.0, when rollers were numbered by frequency input.
    bool oldRollerNumbering = true;
};
