#pragma once
// Writes a whole file through QSaveFile: the file is replaced only when every
// byte was written, and a failure keeps the system's reason. A full disk takes
// part of a large write without saying why, so the rest is written once more to
// learn it; cancelling would put its own text in place of the reason.

#include <QByteArray>
#include <QString>

// False, with *error (if given) saying why, when the file could not be replaced;
// the old file then stays as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
