/*
 * Ties two characteristic editors together, so that a change in either one reaches the other once
 * first's points have replaced second's.
 */
#include "dyno/editors/AbstractPointVectorEditor.h"

#include <QDebug>
#include <QSignalBlocker>

void AbstractPointVectorEditor::synchronizeWith(AbstractPointVectorEditor* first, AbstractPointVectorEditor* second)
{
    if (!first || !second || first == second) {
        qDebug() << Q_FUNC_INFO << "needs two different editors";
        return;
    }
    // The equality test of slot_setVector ends the echo of each change.
    connect(first, &AbstractPointVectorEditor::signal_vectorChanged, second,
            &AbstractPointVectorEditor::slot_setVector);
    connect(second, &AbstractPointVectorEditor::signal_vectorChanged, first,
            &AbstractPointVectorEditor::slot_setVector);
    {
        // Keeps second from reporting back to first during the copy. The emit below then announces
        // the points once, even if they were equal already.
        const QSignalBlocker blocker(second);
        second->slot_setVector(first->getVector());
    }
    emit second->signal_vectorChanged(second->getVector());
}
