/*
 * Captures one key combination while the button is checked. keyPressEvent() handles cancel and
 * clear, skips bare modifiers and hands the rest to acceptKey(), which asks refusalReason() and
 * stores a suitable key through setSequence(). The toggled signal switches the text between prompt
 * and stored sequence, so leaving the capture by any route restores the text.
 */
#include "widgets/capture/ShortcutWidget.h"

#include "lib/Tools.h"

#include <QKeyEvent>
#include <QMetaEnum>

namespace {

bool isFunctionKey(int key, int first)
{
    // Qt numbers the function keys consecutively, so a range test is enough; callers choose where
    // it starts.
    return key >= first && key <= Qt::Key_F35;
}

bool isLockOrInsert(int key)
{
    return key == Qt::Key_Insert || key == Qt::Key_ScrollLock || key == Qt::Key_Pause;
}

bool isStandardShortcut(const QKeySequence& candidate)
{
    const QMetaEnum standardKeys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int i = 0; i < standardKeys.keyCount(); ++i) {
        // The index is cast straight to the enum, which relies on the standard keys being numbered
        // from 0 without gaps. The bindings differ by platform, so they are asked for at run time.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::StandardKey(i));
        if (bindings.contains(candidate))
            return true;
    }
    return false;
}

} // namespace

ShortcutWidget::ShortcutWidget(QWidget* parent)
    : QPushButton(parent)
{
    setCheckable(true);
    setToolTip(tr("Click to set new shortcut.\nPress Escape or click again to cancel.\n"
                  "Press Backspace to clear shortcut."));
    connect(this, &QPushButton::toggled, this, &ShortcutWidget::slot_checkStateChanged);
    setAutoDefault(false);
}

void ShortcutWidget::setSequence(const QKeySequence& sequence)
{
    if (sequence == m_sequence)
        return;
    // Stored before the button is unchecked, because that toggle makes slot_checkStateChanged()
    // rewrite the text from m_sequence.
    m_sequence = sequence;
    // Needed for a call while idle, when setChecked(false) toggles nothing and the slot does not
    // run.
    setText(m_sequence.toString(QKeySequence::PortableText));
    setChecked(false);
    emit signal_sequenceChanged(sequence);
}

QString ShortcutWidget::refusalReason(Qt::KeyboardModifiers modifiers, int key)
{
    // Modifiers are compared as a whole: Ctrl+1 is refused below, while Ctrl+Alt+1 matches none of
    // these branches and meets only the standard shortcut test.
    if (modifiers == Qt::NoModifier) {
        // F5 alone is refused and F9 passes; with Shift the range starts at F1 instead.
        if (!isFunctionKey(key, Qt::Key_F9) && !isLockOrInsert(key))
            return QStringLiteral("Single key is not suitable for a shortcut. Use a key with "
                                  "modifier like Ctrl or Alt.");
    } else if (modifiers == Qt::ShiftModifier) {
        if (!isFunctionKey(key, Qt::Key_F1) && !isLockOrInsert(key))
            return QStringLiteral("Some keys with only Shift modifier are not suitable for a "
                                  "shortcut. Use a key with modifier like Ctrl or Alt.");
    } else if ((modifiers == Qt::AltModifier
                && QList<int>{Qt::Key_A, Qt::Key_C, Qt::Key_D, Qt::Key_L, Qt::Key_M, Qt::Key_N, Qt::Key_S, Qt::Key_V}
                       .contains(key))
               || (modifiers == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_6)) {
        return QStringLiteral("This shortcut is already hardcoded for other use. Please select "
                              "another one.");
    }

    // Keys that passed the rules above are still tested here: Ctrl+C is caught where the platform
    // binds it to copying.
    const QKeySequence candidate(QKeyCombination(modifiers, Qt::Key(key)));
    if (isStandardShortcut(candidate))
        return QStringLiteral("Shortcut ") + candidate.toString(QKeySequence::PortableText)
            + QStringLiteral(" is not suitable for shortcut because it is system shortcut.");
    return {};
}

bool ShortcutWidget::acceptKey(Qt::KeyboardModifiers modifiers, int key)
{
    const QString reason = refusalReason(modifiers, key);
    if (!reason.isEmpty()) {
        showError(reason, this);
        return false;
    }
    setSequence(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    return true;
}

void ShortcutWidget::slot_checkStateChanged(bool checked)
{
    if (checked)
        setText(tr("Press new shortcut sequence. Esc to cancel. Backspace to clear."));
    else
        setText(m_sequence.toString(QKeySequence::PortableText));
}

bool ShortcutWidget::event(QEvent* e)
{
    // While capturing, keys bound to actions elsewhere must reach the capture
    // instead of firing those actions.
    if (e->type() == QEvent::ShortcutOverride && isChecked()) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent() then handles.
        e->accept();
        return true;
    }
    return QPushButton::event(e);
}

void ShortcutWidget::keyPressEvent(QKeyEvent* e)
{
    if (!isChecked()) {
        // Idle: the button's own keys (Space toggling it) stay off.
        e->ignore();
        return;
    }
    e->accept();
    switch (e->key()) {
    case Qt::Key_Escape:
        setChecked(false);
        return;
    case Qt::Key_Backspace:
        // Unchecked separately because setSequence() returns early when the sequence is already
        // empty.
        setChecked(false);
        setSequence(QKeySequence());
        return;
    // A modifier arrives as its own key press before the key it belongs to; without this wait, the
    // Ctrl of Ctrl+F9 would already be judged as a shortcut.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
        return;
    default:
        acceptKey(e->modifiers(), e->key());
        return;
    }
}

void ShortcutWidget::focusOutEvent(QFocusEvent* e)
{
    // Cancels a running capture; the toggle puts the stored sequence back on the button.
    setChecked(false);
    QPushButton::focusOutEvent(e);
}
