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
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace shellapprovals {

const QString kApprovedKey = QStringLiteral("functions/approvedShellCommands");
const QString kMigratedKey = QStringLiteral("functions/shellCommandsMigrated");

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
    if (digests.contains(digest))
        return;
    digests.append(digest);
    MySettings::instance().setValue(shellapprovals::kApprovedKey, digests);
}

QStringList commandsInFunctionFile(const QString& path)
{
    QStringList commands;
    QFile file(path);
    QByteArray content;
    QString error;
    QDomDocument doc;
    // The same refusals as for every file the program reads: no entities, no giant files.
    if (!XmlInput::read(&file, path, &content, &error)
        || !XmlInput::parse(doc, QString::fromUtf8(content), path, &error)) {
        qWarning().noquote() << "QStringList ShellCommandApprovals::commandsInFunctionFile(const QString&)" << error;
        return commands;
    }
    const QDomNodeList functions = doc.elementsByTagName(QStringLiteral("function"));
    for (int i = 0; i < functions.size(); ++i) {
        const QString command = functions.at(i).toElement().attribute(QStringLiteral("shellScript"));
        if (!command.isEmpty() && !commands.contains(command))
            commands.append(command);
    }
    return commands;
}

int migrateOnce(const QString& functionsFilePath)
{
    MySettings& settings = MySettings::instance();
    if (settings.value(shellapprovals::kMigratedKey, false).toBool())
        return 0;
    const QStringList commands = commandsInFunctionFile(functionsFilePath);
    for (const QString& command : commands)
        approve(command);
    settings.setValue(shellapprovals::kMigratedKey, true);
    return int(commands.size());
}

bool confirmImport(const QString& question, const QStringList& commands, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ShellCommandApprovals", "Import"),
                    question.arg(commands.join(QLatin1Char('\n'))), QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : static_cast<QWidget*>(mainWindow));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace ShellCommandApprovals
