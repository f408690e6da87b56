#pragma once
// Which shell commands of functions the user allowed to run. Kept in the
// settings store as SHA-256 digests of the command text, outside any function
// file, so an imported, downloaded or pasted definition cannot approve itself.

#include <QString>
#include <QStringList>

class QWidget;

namespace ShellCommandApprovals {

bool isApproved(const QString& command);
// True for a command that is set but not approved: it must not run. No command needs no approval.
bool isUnapproved(const QString& command);
// The user accepted the command (the editor showed it in full).
void approve(const QString& command);
// First start of this version: the commands already in the user's own function
// file count as approved, once. Later calls do nothing. Returns how many
// commands were approved.
int migrateOnce(const QString& functionsFilePath);
// Whether the one take-over of the commands in the user's own table at `tablePath`
// is still to come; true only once. That it ran is kept in a file beside the table
// (`migrationMarkerPath`), never in the settings file: that one is recreated when
// it cannot be read, and must not approve the table's commands again then.
// `legacyKey` is the settings flag earlier builds kept: set, the take-over ran.
bool migrationDue(const QString& tablePath, const QString& legacyKey);
QString migrationMarkerPath(const QString& tablePath);
// Commands (attribute "shellScript") of the functions in a function file.
QStringList commandsInFunctionFile(const QString& path);
// Asks before definitions that carry these commands are imported; `question` has "%1"
// for the commands, one a line. No answer is preset: Escape and No refuse.
bool confirmImport(const QString& question, const QStringList& commands, QWidget* parent);

} // namespace ShellCommandApprovals
