#pragma once
// Feeds a CAN input table through its own menu actions: the text is written to
// `path` and the action's open dialog answers with that file, as a user choosing it.

#include <QByteArray>
#include <QString>

class CanInputsModel;

namespace CanTableImports {

// False when the file could not be written (nothing is imported then).
bool importDbc(CanInputsModel& model, const QString& path, const QByteArray& text);
bool importCanx(CanInputsModel& model, const QString& path, const QByteArray& text);
// Queues the frames of a ".trace" text and starts the replay.
bool simulateTrace(CanInputsModel& model, const QString& path, const QByteArray& text);

} // namespace CanTableImports
