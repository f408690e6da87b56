/*
 * Turns stored run paths into absolute ones, decides which may be deleted and deletes them. The
 * question text and the removal use the same resolving and the same file test, so the user is told
 * about the paths the removal will act on. Refusals are collected rather than ending the loop.
 */
#include "projects/RunFileRemoval.h"

#include "app/MySettings.h"
#include "lib/Tools.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString RunFileRemoval::resolveStoredPath(const QString& storedPath)
{
    // An empty path must stay empty, as resolving it would yield the runs folder itself.
    if (storedPath.isEmpty())
        return QString();
    const QString path
        = QDir::isAbsolutePath(storedPath) ? storedPath : MySettings::instance().runsDir.absoluteFilePath(storedPath);
    return QDir::cleanPath(path);
}

bool RunFileRemoval::isInsideRunsFolder(const QString& resolvedPath)
{
    // Both folders are compared with links resolved, and a folder that does not exist gives an
    // empty string. Only direct children count: with /data/runs, /data/runs/a.h5 is inside but
    // /data/runs/old/a.h5 is not.
    const QString runsFolder = QFileInfo(MySettings::instance().runsDir.absolutePath()).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(resolvedPath).absolutePath()).canonicalFilePath();
    return !runsFolder.isEmpty() && folder == runsFolder;
}

bool RunFileRemoval::isDeletableRunFile(const QString& resolvedPath)
{
    const QFileInfo info(resolvedPath);
    // The size test refuses a file called just ".h5", which has three characters; "a.h5" has four
    // and passes.
    return info.exists() && !info.isSymLink() && info.isFile() && info.fileName().endsWith(QStringLiteral(".h5"))
        && info.fileName().size() > 3;
}

bool RunFileRemoval::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QStringLiteral(".") && name != QStringLiteral("..") && !QDir::isAbsolutePath(name);
}

QString RunFileRemoval::outsideFilesNote(const QStringList& storedPaths)
{
    QStringList outside;
    for (const QString& stored : storedPaths) {
        const QString path = resolveStoredPath(stored);
        if (isDeletableRunFile(path) && !isInsideRunsFolder(path))
            outside.append(path);
    }
    if (outside.isEmpty())
        return QString();
    return QStringLiteral("\n\n") + tr("Run files outside the runs folder:") + QLatin1Char('\n')
        + outside.join(QLatin1Char('\n'));
}

QStringList RunFileRemoval::removeStoredRunFiles(const QStringList& storedPaths, QWidget* parent)
{
    QStringList failed;
    for (const QString& stored : storedPaths) {
        const QString path = resolveStoredPath(stored);
        const QFileInfo info(path);
        // A dangling link does not "exist" but is still a link, so it goes on to be refused and
        // reported.
        if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
            continue;
        if (!isDeletableRunFile(path)) {
            qDebug().noquote() << Q_FUNC_INFO << "not a run file, left alone:" << path;
            failed.append(path);
            continue;
        }
        QFile file(path);
        if (!file.remove()) {
            qDebug().noquote() << Q_FUNC_INFO << "cannot delete" << path << file.errorString();
            failed.append(path);
        }
    }
    if (!failed.isEmpty())
        showError(tr("These run files could not be deleted:") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')),
                  parent);
    return failed;
}
