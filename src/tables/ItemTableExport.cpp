#include "tables/ItemTableExport.h"

#include "app/paths/PathSaver.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "tables/AbstractItemTableCommon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QMainWindow>
#include <QSaveFile>
#include <QTextStream>

bool ItemTableExport::writeDocument(const QDomDocument& document, const QString& defaultName)
{
    const QString path = pathSaver.getSaveFileName(
        PathSaver::SaveXml, QCoreApplication::translate("AbstractItemTableCommon", "Export"), defaultName);
    if (path.isEmpty())
        return false;
    const QString failure = QCoreApplication::translate("AbstractItemTableCommon", "Error opening output file");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug().noquote() << Q_FUNC_INFO << path << file.errorString();
        showError(failure, mainWindow);
        return false;
    }
    QTextStream stream(&file);
    stream << AbstractItemTableCommon::documentText(document);
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        qDebug().noquote() << Q_FUNC_INFO << path << "write failed:" << file.errorString();
        // Discarded with the file object; nothing is renamed over the old file.
        file.cancelWriting();
        showError(failure, mainWindow);
        return false;
    }
    // The old file is replaced only here, so a failed write leaves it as it was.
    if (!file.commit()) {
        qDebug().noquote() << Q_FUNC_INFO << path << "commit failed:" << file.errorString();
        showError(failure, mainWindow);
        return false;
    }
    return true;
}
