/*
 * Keeps a list of earlier entries, newest first, and offers them in a context menu that replaces
 * the standard one. Text enters the list through addToHistory(), not while typing.
 */
#include "widgets/buttons/LineEditWithHistory.h"

#include "widgets/menu/MyMenu.h"

LineEditWithHistory::LineEditWithHistory(QWidget* parent)
    : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &LineEditWithHistory::slot_contextMenu);
}

void LineEditWithHistory::setHistory(const QStringList& list)
{
    m_history.clear();
    for (const QString& entry : list) {
        // Keeps the front of the list, where the newest entries are.
        if (m_history.size() >= maxHistory)
            break;
        if (!m_history.contains(entry))
            m_history.append(entry);
    }
}

void LineEditWithHistory::addToHistory()
{
    const QString current = text();
    // Nothing to do when the text is already newest, or when both list and text are empty.
    if (m_history.isEmpty() ? current.isEmpty() : m_history.first() == current)
        return;
    // Moves a repeated entry to the front: a, b, c with text c becomes c, a, b.
    m_history.removeAll(current);
    m_history.prepend(current);
    while (m_history.size() > maxHistory)
        m_history.removeLast();
    emit signal_historyChanged(m_history);
}

void LineEditWithHistory::slot_contextMenu(QPoint pos)
{
    if (m_history.isEmpty())
        return;
    MyMenu menu(this);
    for (const QString& entry : std::as_const(m_history)) {
        // "&" would otherwise turn into a mnemonic and vanish from the text.
        QAction* action = menu.addAction(QString(entry).replace(u'&', QStringLiteral("&&")));
        connect(action, &QAction::triggered, this, [this, entry]() { setText(entry); });
    }
    menu.exec(mapToGlobal(pos));
}
