#pragma once
// How value boxes open the bins editor. The real editor dialog lives in a later
// subsystem, which registers itself here at start-up; until then a plain
// multi-line input box with the same checks stands in.

#include "lib/Hook.h"

#include <QList>
#include <QString>

class QWidget;

namespace BinsEditorHook {

// Edits bins in place, modally, with parent as the dialog's parent. Returns true
// only when the user accepted and bins holds the new (strictly rising) values;
// on false bins must be unchanged. Empty: the built-in fallback below.
using EditorHook = Hook<bool(QList<double>& bins, QWidget* parent)>;
using Editor = EditorHook::Function;
EditorHook& editor();

// Runs the registered editor, or the fallback without one.
bool edit(QList<double>& bins, QWidget* parent);

// The fallback: one number per line, checked (numbers, finite, rising) before
// anything is written; a refused text is offered again.
bool editWithFallback(QList<double>& bins, QWidget* parent);

// The check of the fallback: fills values and returns an empty text, or returns
// the translated error message and leaves values alone.
QString parseBins(const QString& text, QList<double>& values);

} // namespace BinsEditorHook
