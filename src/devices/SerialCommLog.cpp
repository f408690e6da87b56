/*
 * Turns each exchange with a device into one line of text, for the view and, if started, for a
 * file. slot_newData formats the line and writes it to the open file at once, while the view's
 * copy goes through addLine. A sent line first waits in pendingTxLine until a reply, another sent
 * line or the hold timer releases it. addLine only changes the list and starts the refresh timer;
 * slot_refreshDisplay later rebuilds the whole text from the list.
 */
#include "devices/SerialCommLog.h"

#include "lib/Tools.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>

namespace serialcommlogimpl {

SerialCommLog::Clock& clockSource()
{
    // One clock serves all logs of the program; the local static is built at the first call.
    static SerialCommLog::Clock clock;
    return clock;
}

QTime timeOfDay()
{
    const SerialCommLog::Clock& clock = clockSource();
    return clock ? clock() : QTime::currentTime();
}

} // namespace serialcommlogimpl

SerialCommLog::SerialCommLog(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Registered once, so that the direction can also travel through queued signal connections.
    static const int directionType = qRegisterMetaType<SerialCommDir>("SerialCommDir");
    Q_UNUSED(directionType);

    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);

    txHoldTimer = new QTimer(this);
    txHoldTimer->setSingleShot(true);
    txHoldTimer->setInterval(TxHoldMs);
    connect(txHoldTimer, &QTimer::timeout, this, &SerialCommLog::slot_txItemAddTimeout);
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(RefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &SerialCommLog::slot_refreshDisplay);

    logFile = new QFile(this);
    logStream = new QTextStream();

    // The context menu is built from the widget's own actions, so it offers "Clear" in place of
    // the usual text commands.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* clear = new QAction(tr("Clear"), this);
    connect(clear, &QAction::triggered, this, &SerialCommLog::slot_clear);
    addAction(clear);
}

SerialCommLog::~SerialCommLog()
{
    // The stream must go before the file it writes to, which is a child object and is deleted only
    // after this body.
    logStream->flush();
    delete logStream;
}

SerialCommLog::Clock SerialCommLog::setClock(Clock clock)
{
    Clock previous = serialcommlogimpl::clockSource();
    serialcommlogimpl::clockSource() = std::move(clock);
    // Handing back the former clock lets a caller restore it afterwards.
    return previous;
}

void SerialCommLog::slot_newData(SerialCommDir direction, const QByteArray& data, qint64 operationTime)
{
    QString line = serialcommlogimpl::timeOfDay().toString(QStringLiteral("hh:mm:ss.zzz"));
    const bool received = direction == SerialCommReceived;
    if (received)
        line += QStringLiteral(" \u2192 (%1;%2ms) ").arg(data.size()).arg(operationTime);
    else
        line += QStringLiteral(" \u2190 (%1) ").arg(data.size());
    // Pads the prefix so that the data starts in the same column. A 5-byte reply after 102 ms has
    // 12 characters of time and 13 of details, 25 in all, and gets 3 spaces. A longer prefix is
    // kept whole.
    line = line.leftJustified(PrefixWidth, QLatin1Char(' '));
    QString text = QString::fromUtf8(data);
    // Line ends become visible symbols; a raw one would break the entry into several lines.
    text.replace(QLatin1Char('\r'), QChar(0x240D));
    text.replace(QLatin1Char('\n'), QChar(0x240A));
    line += text;

    if (received) {
        // The held command is added before the reply, which puts the two next to each other.
        if (!pendingTxLine.isEmpty())
            addLine(pendingTxLine);
        pendingTxLine = QString();
        addLine(line);
        txHoldTimer->stop();
    } else {
        // Only one line can be held, so an earlier command without a reply moves on to the list
        // before this one takes its place.
        if (!pendingTxLine.isEmpty())
            addLine(pendingTxLine);
        pendingTxLine = line;
        txHoldTimer->start();
    }
    // The file gets every line in arrival order, without the hold.
    if (logFile->isOpen()) {
        *logStream << line << '\n';
        logStream->flush();
    }
}

void SerialCommLog::slot_clear()
{
    lines.clear();
    refreshTimer->start();
}

void SerialCommLog::addLine(const QString& line)
{
    lines.append(line);
    // Lines come one at a time, so removing one is enough to keep the limit.
    if (lines.size() > MaxLines)
        lines.removeFirst();
    // A running timer is left alone; restarting it on each line would put off the redraw for as
    // long as traffic is dense.
    if (!refreshTimer->isActive())
        refreshTimer->start();
}

void SerialCommLog::slot_txItemAddTimeout()
{
    if (!pendingTxLine.isEmpty())
        addLine(pendingTxLine);
    pendingTxLine = QString();
}

void SerialCommLog::slot_refreshDisplay()
{
    QScrollBar* bar = verticalScrollBar();
    // Read before setPlainText(), which resets the scroll position.
    const bool atBottom = bar->value() == bar->maximum();
    const int position = bar->value();
    setPlainText(lines.join(QLatin1Char('\n')));
    // A view scrolled up stays where it is; one at the bottom follows.
    bar->setValue(atBottom ? bar->maximum() : position);
}

bool SerialCommLog::startFileLog(const QString& prefix)
{
    const char* where = "bool SerialCommLog::startFileLog(const QString&)";
    // The former log is written out and detached before its file closes. It ends here even if the
    // new one cannot be started.
    logStream->flush();
    logStream->setDevice(nullptr);
    logFile->close();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    const QString folderPath = QDir::home().filePath(QStringLiteral(".varnix/log"));
    QDir folder(folderPath);
    if (!folder.exists() && !QDir().mkpath(folderPath)) {
        qDebug() << where << "cannot create" << folderPath;
        return false;
    }
    const QString path = folder.filePath(sanitizeFileName(prefix) + QLatin1Char('_') + stamp + QStringLiteral(".txt"));
    // Cleaned names cannot leave the folder; the check guards the rule.
    if (QFileInfo(path).absoluteDir().absolutePath() != folder.absolutePath()) {
        qDebug() << where << "refused" << path;
        return false;
    }
    logFile->setFileName(path);
    // Append mode: a second start with the same prefix within one second continues the file
    // instead of emptying it.
    if (!logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qDebug() << where << "cannot open" << path << logFile->errorString();
        return false;
    }
    logStream->setDevice(logFile);
    *logStream << prefix << " log start " << stamp << '\n';
    logStream->flush();
    return true;
}

QString SerialCommLog::logFilePath() const
{
    return logFile->isOpen() ? logFile->fileName() : QString();
}
