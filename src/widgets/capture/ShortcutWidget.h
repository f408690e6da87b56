#pragma once
// Push button that assigns a global keyboard shortcut (one key with its
// modifiers). Checked means capturing: the next suitable key becomes the
// shortcut. Refuses keys unfit for a global shortcut, keys the main window
// already uses and the platform's standard shortcuts.

#include <QKeySequence>
#include <QPushButton>

class ShortcutWidget : public QPushButton
{
    Q_OBJECT
public:
    explicit ShortcutWidget(QWidget* parent = nullptr);

    QKeySequence sequence() const { return m_sequence; }
    void setSequence(const QKeySequence& sequence);
    // Checks one key press; a suitable one becomes the sequence, an unsuitable
    // one is reported and the capture goes on. Returns whether it was taken.
    bool acceptKey(Qt::KeyboardModifiers modifiers, int key);

    // The refusal text for the key, or empty when it may become a shortcut.
    static QString refusalReason(Qt::KeyboardModifiers modifiers, int key);

public slots:
    void slot_checkStateChanged(bool checked);

signals:
    void signal_sequenceChanged(QKeySequence sequence);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QKeySequence m_sequence;
};
