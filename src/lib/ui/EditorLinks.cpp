/*
 * Keeps two editors in step by connecting a signal of each to a setter of the other. Each function
 * returns at once on a null pointer, connects both directions, then copies the state of a into b
 * while b's signals are blocked, so a wins at the start and receives nothing from a half-prepared
 * b. The signals of b are then emitted by hand, so that whatever was already connected to b learns
 * the starting value.
 */
#include "lib/ui/EditorLinks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QSpinBox>

// Setting an equal value emits nothing, so the two-way connections settle
// after one round instead of ping-ponging.

void linkDoubleSpinBoxes(QDoubleSpinBox* a, QDoubleSpinBox* b)
{
    if (!a || !b)
        return;
    QObject::connect(a, SIGNAL(valueChanged(double)), b, SLOT(setValue(double)));
    QObject::connect(b, SIGNAL(valueChanged(double)), a, SLOT(setValue(double)));
    {
        const QSignalBlocker blocker(b);
        // Range and decimals go before the value, because setValue clamps and rounds to them: in
        // the default range up to 99.99, a value of 250 would become 99.99.
        b->setRange(a->minimum(), a->maximum());
        b->setDecimals(a->decimals());
        b->setValue(a->value());
    }
    emit b->valueChanged(b->value());
    emit b->editingFinished();
}

void linkSpinBoxes(QSpinBox* a, QSpinBox* b)
{
    if (!a || !b)
        return;
    QObject::connect(a, SIGNAL(valueChanged(int)), b, SLOT(setValue(int)));
    QObject::connect(b, SIGNAL(valueChanged(int)), a, SLOT(setValue(int)));
    {
        const QSignalBlocker blocker(b);
        // The range must come first here too: under the default maximum of 99, a value of 250
        // would be cut to 99, and the signal emitted below would carry that back to a.
        b->setRange(a->minimum(), a->maximum());
        b->setValue(a->value());
    }
    emit b->valueChanged(b->value());
    emit b->editingFinished();
}

void linkCheckBoxes(QCheckBox* a, QCheckBox* b)
{
    if (!a || !b)
        return;
    // The receiver is also the connection's context, so the lambda is dropped when either box is
    // destroyed. Passing the full state keeps a partial check.
    QObject::connect(a, &QCheckBox::stateChanged, b, [b](int state) { b->setCheckState(Qt::CheckState(state)); });
    QObject::connect(b, &QCheckBox::stateChanged, a, [a](int state) { a->setCheckState(Qt::CheckState(state)); });
    {
        const QSignalBlocker blocker(b);
        b->setCheckState(a->checkState());
    }
    emit b->stateChanged(int(b->checkState()));
}

void linkCheckBoxToButton(QCheckBox* a, QAbstractButton* b)
{
    if (!a || !b)
        return;
    // A partially checked a shows as checked on the button.
    QObject::connect(a, &QCheckBox::stateChanged, b, [b](int state) { b->setChecked(state != Qt::Unchecked); });
    // Calling setChecked on b does not send clicked, so a change made to b from code stays with b.
    QObject::connect(b, &QAbstractButton::clicked, a, [a](bool checked) { a->setChecked(checked); });
    {
        const QSignalBlocker blocker(b);
        b->setChecked(a->checkState() != Qt::Unchecked);
    }
    emit b->clicked(b->isChecked());
}

void linkComboBoxes(QComboBox* a, QComboBox* b, bool copyItems)
{
    if (!a || !b)
        return;
    // The link goes by row number, not by text, so both lists need the same rows in the same
    // order.
    QObject::connect(a, SIGNAL(currentIndexChanged(int)), b, SLOT(setCurrentIndex(int)));
    QObject::connect(b, SIGNAL(currentIndexChanged(int)), a, SLOT(setCurrentIndex(int)));
    {
        const QSignalBlocker blocker(b);
        if (copyItems) {
            // Rows are appended, so b must start empty for its row numbers to match those of a.
            // Icons are not copied.
            for (int i = 0; i < a->count(); ++i)
                b->addItem(QIcon(), a->itemText(i), a->itemData(i, Qt::UserRole));
            // Rows are hidden through the popup's list: a combo box whose popup was never
            // made has none hidden, and asking for its list would make the popup.
            auto* viewA = a->findChild<QListView*>();
            auto* viewB = viewA ? qobject_cast<QListView*>(b->view()) : nullptr;
            if (viewA && viewB) {
                for (int i = 0; i < a->count(); ++i)
                    viewB->setRowHidden(i, viewA->isRowHidden(i));
            }
        }
        b->setCurrentIndex(a->currentIndex());
    }
    emit b->currentIndexChanged(b->currentIndex());
    emit b->currentTextChanged(b->currentText());
}

void linkLineEdits(QLineEdit* a, QLineEdit* b)
{
    if (!a || !b)
        return;
    QObject::connect(a, &QLineEdit::textChanged, b, [b](const QString& text) {
        // setText moves the cursor to the end even when the text is equal. Without this test, the
        // echo from the other field would do so at each key typed in the middle of a text.
        if (b->text() != text)
            b->setText(text);
    });
    QObject::connect(b, &QLineEdit::textChanged, a, [a](const QString& text) {
        if (a->text() != text)
            a->setText(text);
    });
    {
        const QSignalBlocker blocker(b);
        b->setText(a->text());
    }
    emit b->textChanged(b->text());
    emit b->editingFinished();
}
