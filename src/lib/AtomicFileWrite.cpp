/*
 * Writes the bytes in as many calls as it takes and commits only if none failed; empty input skips
 * the loop and commits an empty file.
 */
#include "lib/AtomicFileWrite.h"

#include <QSaveFile>

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    qint64 written = 0;
    while (ok && written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as a failure too, or the loop might never end.
        ok = n > 0;
        if (ok)
            written += n;
    }
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.errorString();
    if (!ok)
        file.cancelWriting();
    return ok;
}
