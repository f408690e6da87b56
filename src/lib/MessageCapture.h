#pragma once

#include "lib/Tools.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// While alive, showError()/showInfo() record their boxes here instead of showing
// them; the previous presenter comes back on destruction. For tests and other
// unattended runs. GUI thread only.
class MessageCapture
{
public:
    struct Message_t
    {
        MessageKind kind;
        QString title; // translated window title
        QString text;  // the text the box would show
        QPointer<QWidget> parent;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const QList<Message_t>& messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    int errorCount() const;
    // Text of the last message, empty when none.
    QString lastText() const;
    void clear() { m_messages.clear(); }

private:
    QList<Message_t> m_messages;
    MessagePresenter m_previous;
};
