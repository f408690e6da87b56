#pragma once
// The day's debug log: every Qt log message as one line in
// "~/.varnix/log/yyyy-MM-dd.txt", safe to use from any thread and after the log
// has been closed at process end (lines are then dropped).

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

class DebugLog
{
public:
    // "<home>/.varnix/log/yyyy-MM-dd.txt" for the given day.
    static QString dayFilePath(const QDate& day = QDate::currentDate());
    // Opens `path` for appending (closing a previous file first). The result is
    // only informative: lines written while no file is open are lost.
    static bool open(const QString& path);
    static void close();
    static bool isOpen();
    // "hh:mm:ss.zzz <pattern of type>\n".
    static QString formatLine(QtMsgType type, const QString& message, const QTime& time);
    // Writes one line to the file and, in developer mode, to standard output.
    static void write(QtMsgType type, const QString& message);
};

// The handler installed with qInstallMessageHandler.
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
