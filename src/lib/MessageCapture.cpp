/*
 * Swaps in a recording presenter and puts the earlier one back on destruction, so nested captures
 * must end in reverse order.
 */
#include "lib/MessageCapture.h"

MessageCapture::MessageCapture()
{
    // The lambda holds this, so it must be swapped out before the object dies.
    m_previous
        = setMessagePresenter([this](MessageKind kind, const QString& title, const QString& text, QWidget* parent) {
              m_messages.append(Message_t{kind, title, text, parent});
          });
}

MessageCapture::~MessageCapture()
{
    setMessagePresenter(std::move(m_previous));
}

int MessageCapture::errorCount() const
{
    int n = 0;
    for (const Message_t& m : m_messages)
        n += m.kind == MessageKind::Error ? 1 : 0;
    return n;
}

QString MessageCapture::lastText() const
{
    return m_messages.isEmpty() ? QString() : m_messages.constLast().text;
}
