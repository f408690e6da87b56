#pragma once

class QWidget;

// True while the settings are locked and the editor sits on a page (or inside
// a tab) that the lock guards: such an editor takes no value from outside.
bool isEditorLocked(const QWidget* editor);
