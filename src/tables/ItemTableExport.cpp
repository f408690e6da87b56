#include "tables/ItemTableExport.h"

#include "app/paths/PathSaver.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "tables/AbstractItemTableCommon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QMainWindow>

bool ItemTableExport::writeDocument(const QDomDocument& document, const QString& defaultName)
{
    const QString path = pathSaver.getSaveFileName(
        PathSaver::SaveXml, QCoreApplication::translate("AbstractItemTableCommon", "Export"), defaultName);
    if (path.isEmpty())
        return false;
    // The same bytes as the table's own file; an existing file stays as it was
    // unless the whole document was written.
    QString error;
    if (!AbstractItemTableCommon::writeTextFile(path, AbstractItemTableCommon::documentText(document), &error)) {
        qDebug().noquote() << Q_FUNC_INFO << path << error;
        showError(QCoreApplication::translate("AbstractItemTableCommon", "Error opening output file")
                      + QStringLiteral("\n%1\n%2").arg(QDir::toNativeSeparators(path), error),
                  mainWindow);
        return false;
    }
    return true;
}
