#pragma once
// Two editors that show the same value, kept in step both ways. Each link
// copies A into B with B's signals blocked, then emits B's change signal(s)
// once, so listeners of B (a settings binding, say) see the value exactly once.

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

void linkDoubleSpinBoxes(QDoubleSpinBox* a, QDoubleSpinBox* b);
void linkSpinBoxes(QSpinBox* a, QSpinBox* b);
void linkCheckBoxes(QCheckBox* a, QCheckBox* b);
// b must be checkable.
void linkCheckBoxToButton(QCheckBox* a, QAbstractButton* b);
// With copyItems, A's items (text, Qt::UserRole data, hidden rows) are
// appended to B, whose own items stay.
void linkComboBoxes(QComboBox* a, QComboBox* b, bool copyItems);
void linkLineEdits(QLineEdit* a, QLineEdit* b);
