/*
 * Records allowed commands as digests in the settings store and answers queries by looking up the
 * digest of the exact text. Entries are added by approve(), called directly or through
 * migrateOnce(), which takes over the commands of a function file once, guarded by a marker file.
 * confirmImport() only returns the user's answer and records nothing.
 */
#include "functions/ShellCommandApprovals.h"

#include "app/MySettings.h"
#include "lib/Globals.h"
#include "lib/XmlInput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace shellapprovals {

const QString kApprovedKey = QStringLiteral("functions/approvedShellCommands");
const QString kMigratedKey = QStringLiteral("functions/shellCommandsMigrated");

// Hashes the UTF-8 bytes as they are, without trimming or folding case, so changing a single space
// makes a command that needs its own approval.
QString digestOf(const QString& command)
{
    return QString::fromLatin1(QCryptographicHash::hash(command.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QStringList storedDigests()
{
    return MySettings::instance().value(kApprovedKey).toStringList();
}

} // namespace shellapprovals

namespace ShellCommandApprovals {

bool isApproved(const QString& command)
{
    // An empty command is neither approved nor unapproved, so the two queries are not exact
    // opposites.
    if (command.isEmpty())
        return false;
    return shellapprovals::storedDigests().contains(shellapprovals::digestOf(command));
}

bool isUnapproved(const QString& command)
{
    return !command.isEmpty() && !isApproved(command);
}

void approve(const QString& command)
{
    if (command.isEmpty())
        return;
    QStringList digests = shellapprovals::storedDigests();
    const QString digest = shellapprovals::digestOf(command);
    // Approving a command twice leaves one entry and skips the write to the settings.
    if (digests.contains(digest))
        return;
    digests.append(digest);
    MySettings::instance().setValue(shellapprovals::kApprovedKey, digests);
}

QStringList commandsInFunctionFile(const QString& path)
{
    QStringList commands;
    QFile file(path);
    QString text;
    QString error;
    QDomDocument doc;
    // The same refusals as for every file the program reads: no entities, no giant files.
    if (!XmlInput::readText(&file, path, &text, &error) || !XmlInput::parse(doc, text, path, &error)) {
        qWarning().noquote() << "QStringList ShellCommandApprovals::commandsInFunctionFile(const QString&)" << error;
        return commands;
    }
    // Finds the elements at any depth. A missing attribute reads as an empty string and is skipped
    // below, and a command shared by several functions is listed once.
    const QDomNodeList functions = doc.elementsByTagName(QStringLiteral("function"));
    for (int i = 0; i < functions.size(); ++i) {
        const QString command = functions.at(i).toElement().attribute(QStringLiteral("shellScript"));
        if (!command.isEmpty() && !commands.contains(command))
            commands.append(command);
    }
    return commands;
}

QString migrationMarkerPath(const QString& tablePath)
{
    return tablePath + QStringLiteral(".shellCommandsMigrated");
}

// Not a plain query: a call that finds no marker writes it, so the next call returns false. A
// caller that gets true has to do the take-over right then.
bool migrationDue(const QString& tablePath, const QString& legacyKey)
{
    const QString marker = migrationMarkerPath(tablePath);
    if (QFileInfo::exists(marker))
        return false;
    // The marker is written even when the old flag is set, so later starts no longer depend on the
    // settings store.
    const bool ranBefore = MySettings::instance().value(legacyKey, false).toBool();
    // The mark first: a take-over that cannot be marked would approve again at every start.
    QSaveFile file(marker);
    const QByteArray text = "The shell commands of " + QFileInfo(tablePath).fileName().toUtf8()
        + " were taken over as approved once; while this file exists they are not taken over again.\n";
    // QSaveFile puts the file in place only on commit(), so a failed write leaves no partial
    // marker that would count as done.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qWarning().noquote() << "bool ShellCommandApprovals::migrationDue(const QString&, const QString&)"
                             << "cannot write" << marker << file.errorString() << "; no commands approved";
        return false;
    }
    return !ranBefore;
}

int migrateOnce(const QString& functionsFilePath)
{
    if (!migrationDue(functionsFilePath, shellapprovals::kMigratedKey))
        return 0;
    const QStringList commands = commandsInFunctionFile(functionsFilePath);
    for (const QString& command : commands)
        approve(command);
    // Counts the distinct commands found, including those that were approved already.
    return int(commands.size());
}

bool confirmImport(const QString& question, const QStringList& commands, QWidget* parent)
{
    // A single arg() call inserts all commands at once, so a "%1" inside a command is shown as it
    // is and not replaced.
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ShellCommandApprovals", "Import"),
                    question.arg(commands.join(QLatin1Char('\n'))), QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : static_cast<QWidget*>(mainWindow));
    // Keeps markup in a command from being rendered, so the user reads the literal text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace ShellCommandApprovals
