#pragma once
// The keys a filter box above a list passes on to the list: Up and Down move
// the list's current row by one, Page Up and Page Down by five, clamped to the
// rows there are, while typing stays in the box.

class QAbstractItemView;
class QKeyEvent;

namespace FilterBoxKeys {

// What the keys do while the list has no current row.
enum class NoCurrentRow {
    Stay,     // nothing moves
    FromAbove // the move starts above the first row (Down: the first row)
};

// True when the key was one of them (used up, moved or not).
bool moveCurrentRow(QAbstractItemView* view, const QKeyEvent* event, NoCurrentRow noCurrent);

} // namespace FilterBoxKeys
