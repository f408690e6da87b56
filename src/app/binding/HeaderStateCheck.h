#pragma once
// A header state from settings.ini is looked at before QHeaderView::restoreState
// gets it: a damaged count in it (a section span of two billion, a list longer
// than the state) makes the restore allocate gigabytes and take minutes at start-up.

#include <QByteArray>
#include <QString>

namespace HeaderStateCheck {

// Far above the columns of any table of the program.
constexpr int maxSections = 10000;

// True when `state` has the layout QHeaderView::saveState writes and counts that fit
// it; otherwise false with the reason in `why`.
bool isSound(const QByteArray& state, QString* why = nullptr);

} // namespace HeaderStateCheck
