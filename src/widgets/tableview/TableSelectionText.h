#pragma once
// The selected cells of a table view as text for the clipboard: the rows and
// columns the selection spans, the view's hidden columns left out, cells joined
// by tabs and rows ended by a line break. Empty without a selection.

class QString;
class QTableView;

QString tableSelectionText(const QTableView* view);
// That text onto the clipboard; the clipboard is left alone without a selection.
void copyTableSelectionToClipboard(const QTableView* view);
