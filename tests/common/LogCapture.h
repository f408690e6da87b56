#pragma once
// Collects the log lines written while it lives (nested captures are not needed).

#include <QList>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The kind of each line, in the same order.
    QList<QtMsgType> types() const;
    // Whether a line contains every one of the parts.
    bool contains(const QStringList& parts) const;
    int count(const QString& part) const;
    void clear();

private:
    QtMessageHandler m_previous;
};
