#pragma once
// Deleting run files whose paths come from "runs2". Those paths may come from an
// old database import, so nothing is deleted on the stored text alone: a path is
// resolved (relative ones against the runs folder), and only an existing regular
// file named "*.h5" is removed, never a symbolic link or a folder.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

class RunFileRemoval
{
    Q_DECLARE_TR_FUNCTIONS(RunFileRemoval)

public:
    // Absolute, cleaned path of a stored run path.
    static QString resolveStoredPath(const QString& storedPath);
    static bool isInsideRunsFolder(const QString& resolvedPath);
    // An existing regular file, not a link, ending in ".h5".
    static bool isDeletableRunFile(const QString& resolvedPath);
    // A name without "/", "\", ".." and not absolute.
    static bool isPlainFileName(const QString& name);

    // A paragraph for the question naming the files outside the runs folder that
    // would be deleted; empty when there are none.
    static QString outsideFilesNote(const QStringList& storedPaths);

    // Removes the files; files already gone are skipped. The ones refused or not
    // removed are reported in one error box over parent and returned.
    static QStringList removeStoredRunFiles(const QStringList& storedPaths, QWidget* parent);
};
