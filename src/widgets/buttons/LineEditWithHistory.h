#pragma once
// Line edit remembering its last ten entries, offered in its context menu
// (which replaces the usual cut/copy/paste menu).

#include <QLineEdit>
#include <QStringList>

class LineEditWithHistory : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int maxHistory = 10;

    explicit LineEditWithHistory(QWidget* parent = nullptr);

    // Newest first, at most maxHistory entries, no two equal.
    QStringList history() const { return m_history; }
    // Restores a stored history without a signal; repeats and entries beyond
    // maxHistory are dropped.
    void setHistory(const QStringList& list);
    // Makes the current text the newest entry; emits when the history changed.
    void addToHistory();

signals:
    void signal_historyChanged(QStringList history);

private slots:
    void slot_contextMenu(QPoint pos);

private:
    QStringList m_history;
};
