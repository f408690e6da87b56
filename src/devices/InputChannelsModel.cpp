/*
 * Holds the table of input channels: it supplies the cell texts, ticks the channels and turns a
 * run's records into one series per channel. registerExtensions ties the program-wide table to the
 * channel lookups and registers the loader that builds a run's own copy from XML text. The shell
 * commands in a list are gathered by one helper, which serves both the approval of the user's own
 * file and the question asked before an import.
 */
#include "devices/InputChannelsModel.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/UserChannelTable.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Globals.h"
#include "lib/ProcessObject.h"
#include "lib/XmlInput.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "tables/RunChannelLists.h"
#include "widgets/capture/GamepadEvent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QMultiHash>

namespace inputchannelsmodelimpl {

// constinit makes the holder ready before any dynamic initializer runs; the model inside it is
// built by the first programWide call.
constinit ProcessObject<InputChannelsModel> programWideObject;

const QString kMigratedKey = QStringLiteral("inputChannels/shellCommandsMigrated");

QString bindingText(const QKeySequence& shortcut, const GamepadEvent* binding)
{
    // The space is added even when one side is missing, so a channel without either binding yields
    // a single space and not an empty text.
    return shortcut.toString(QKeySequence::PortableText) + QLatin1Char(' ')
        + (binding ? binding->displayText() : QString());
}

// The distinct shell commands of a list's channels, in list order.
QStringList distinctCommands(const QDomElement& root)
{
    QStringList commands;
    // A null root has no children, so the loop is skipped and the result is empty. commandsInFile
    // relies on this when the document has no inputChannels element.
    for (QDomElement e = root.firstChildElement(QStringLiteral("inputChannel")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("inputChannel"))) {
        const QString command = e.attribute(QStringLiteral("command"));
        if (!command.isEmpty() && !commands.contains(command))
            commands.append(command);
    }
    return commands;
}

} // namespace inputchannelsmodelimpl

InputChannelsModel::InputChannelsModel(bool analyzeMode)
    : AbstractChannelTableModelTemplate(analyzeMode, QStringLiteral("inputChannels.xml"),
                                        QStringLiteral("inputChannels"), QStringLiteral("inputChannel"))
{
    // The order must match the column cases in data() as well as ValueColumn and NameColumn, and
    // the number of titles must match ColumnCount.
    _columnTitles = {
        QCoreApplication::translate("InputChannelsModel", "ON/UP"),
        QCoreApplication::translate("InputChannelsModel", "OFF/DOWN"),
        QCoreApplication::translate("InputChannelsModel", "TOGGLE"),
        QCoreApplication::translate("InputChannelsModel", "PULSE"),
        QCoreApplication::translate("InputChannelsModel", "Gamepad"),
        QCoreApplication::translate("InputChannelsModel", "Step"),
        QCoreApplication::translate("InputChannelsModel", "Value"),
        QCoreApplication::translate("InputChannelsModel", "Name"),
    };
}

InputChannelsModel::~InputChannelsModel() = default;

InputChannelsModel* InputChannelsModel::programWide()
{
    return &inputchannelsmodelimpl::programWideObject.create(false);
}

void InputChannelsModel::registerExtensions()
{
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::InputChannels);
    // The lambdas capture nothing and ask for programWide() when they are called, so registering
    // them does not build the table.
    table.channelByKey.set([](const QString& key) -> RunChannel* { return programWide()->channelByName(key); });
    table.allChannels.set([]() { return RunChannelLists::asRunChannels(programWide()->items); });
    table.channelsOfType.set(
        [](int quantity) { return RunChannelLists::asRunChannels(programWide()->channelsOfQuantity(quantity)); });
    migrateShellCommandApprovals(MySettings::instance().settingsDir.filePath(QStringLiteral("inputChannels.xml")));
    RunDefinitionLists::loader(QStringLiteral("inputChannelsSetup"))
        .set([](const QString& xmlText, RunData* run) -> QObject* {
            return RunChannelLists::runCopyOf<InputChannelsModel>(xmlText, run, [] {
                qWarning() << "void InputChannelsModel::registerExtensions()"
                           << "the run's input-channel list cannot be read";
            });
        });
}

QStringList InputChannelsModel::commandsInFile(const QString& filePath)
{
    // A file that does not exist gives an empty list without a warning; one that cannot be read or
    // parsed gives an empty list with a warning.
    if (!QFile::exists(filePath))
        return {};
    QFile file(filePath);
    QString text;
    QString error;
    QDomDocument document;
    if (!XmlInput::readText(&file, filePath, &text, &error) || !XmlInput::parse(document, text, filePath, &error)) {
        qWarning().noquote() << "QStringList InputChannelsModel::commandsInFile(const QString&)" << error;
        return {};
    }
    return inputchannelsmodelimpl::distinctCommands(document.firstChildElement(QStringLiteral("inputChannels")));
}

int InputChannelsModel::migrateShellCommandApprovals(const QString& filePath)
{
    // The check comes first, so the file is not parsed when no migration is due.
    if (!ShellCommandApprovals::migrationDue(filePath, inputchannelsmodelimpl::kMigratedKey))
        return 0;
    const QStringList commands = commandsInFile(filePath);
    for (const QString& command : commands)
        ShellCommandApprovals::approve(command);
    if (!commands.isEmpty())
        qInfo().noquote() << "int InputChannelsModel::migrateShellCommandApprovals(const QString&)" << commands.size()
                          << "shell commands of" << filePath << "approved";
    // Counts distinct commands, not channels: three channels with the commands a, a and b give 2.
    return int(commands.size());
}

bool InputChannelsModel::acceptImportedXml(const QString& text, QWidget* parent)
{
    QDomDocument document;
    // The imported text is only searched for commands here; no channel is created and nothing is
    // approved.
    const QStringList commands = inputchannelsmodelimpl::distinctCommands(rootElementOf(document, text));
    if (commands.isEmpty())
        return true;
    // The text goes out with its %1 still in place, and the commands are passed beside it.
    return ShellCommandApprovals::confirmImport(
        QCoreApplication::translate("InputChannelsModel",
                                    "These input channels carry shell commands:\n\n%1\n\nA command will not run "
                                    "until it is accepted in the channel's editor. Import the channels?"),
        commands, parent);
}

int InputChannelsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant InputChannelsModel::data(const QModelIndex& index, int role) const
{
    using inputchannelsmodelimpl::bindingText;
    // Rows refer to currentItems, which may be null, and not to items. The range check keeps a
    // stale index from reaching at() with a bad row.
    if (!index.isValid() || !currentItems || index.row() < 0 || index.row() >= currentItems->size())
        return {};
    const InputChannel* channel = currentItems->at(index.row());
    // Only a refused command gets a tooltip. In the other cases the tooltip role falls through to
    // the role check below and returns nothing.
    if (role == Qt::ToolTipRole && index.column() == NameColumn && channel->commandRefused())
        return QCoreApplication::translate("InputChannelsModel",
                                           "The shell command is not approved and does not run. Open the editor "
                                           "and confirm it with OK to approve it.");
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case 0:
        return bindingText(channel->onUp, channel->gamepadOnUp);
    case 1:
        return bindingText(channel->offDown, channel->gamepadOffDown);
    case 2:
        return bindingText(channel->toggle, channel->gamepadToggle);
    case 3:
        return bindingText(channel->pulse, channel->gamepadPulse);
    case 4:
        return channel->gamepadEvent ? channel->gamepadEvent->displayText() : QString();
    case 5:
        // The step is formatted by the channel's own setup, so without a setup the cell stays
        // blank.
        return channel->setup ? channel->setup->formatValueWithUnit(channel->step) : QString();
    case 6:
        return channel->getValueTextWithUnit();
    case 7:
        return channel->name();
    default:
        return {};
    }
}

void InputChannelsModel::beginItemsChange()
{
    // Channels are flagged in both lists, because a change may move them between items and
    // removedItems. std::as_const keeps the loop from detaching a shared Qt list.
    for (InputChannel* channel : std::as_const(items))
        channel->commandsSuspended = true;
    for (InputChannel* channel : std::as_const(removedItems))
        channel->commandsSuspended = true;
}

void InputChannelsModel::endItemsChange()
{
    // Only channels that are in items at the end are released. One that ends up in removedItems
    // stays suspended until a later change finishes with it back in items.
    for (InputChannel* channel : std::as_const(items))
        channel->commandsSuspended = false;
}

InputChannel* InputChannelsModel::channelAt(int row) const
{
    return items.at(row);
}

void InputChannelsModel::vectorsFromFrames(const QList<channelFrame_t>& records, QList<QList<double>>& times,
                                           QList<QList<double>>& values) const
{
    const int count = int(items.size());
    // Both outputs are replaced by one empty list per channel, so the index equals the row and a
    // channel without records keeps an empty series.
    times = QList<QList<double>>(count);
    values = QList<QList<double>>(count);
    // One pass over the records; two channels may share the low 16 bits of their numbers.
    QMultiHash<quint16, int> rowsOfId;
    // Records carry 16-bit ids, so the key is cut to the same width. The numbers 5 and 65541
    // (65536 + 5) both give key 5, which is why a multi-hash is needed.
    for (int row = 0; row < count; ++row)
        rowsOfId.insert(quint16(quint32(items.at(row)->uniqueNumericId()) & 0xFFFFu), row);
    for (const channelFrame_t& record : records) {
        // Entries with equal keys are adjacent in a QMultiHash, so the walk can stop at the first
        // different key. A record goes to each row that shares its id, and one with an unknown id
        // is dropped.
        for (auto it = rowsOfId.constFind(record.id); it != rowsOfId.cend() && it.key() == record.id; ++it) {
            // A timestamp of 2500 becomes 2.5. Time and value are appended in pairs, so the two
            // lists of a row keep equal length.
            times[it.value()].append(double(record.timestamp) / 1000.0);
            values[it.value()].append(record.value);
        }
    }
}

int InputChannelsModel::runChannelCount() const
{
    return int(items.size());
}

AbstractChannel* InputChannelsModel::runChannelAt(int index) const
{
    // An index out of range gives null here, whereas channelAt expects a valid row.
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

int InputChannelsModel::runChannelVehicleParameter(int) const
{
    return -1;
}

QList<RunRawSeries_t> InputChannelsModel::buildRunVectors(const RunFrames& frames) const
{
    QList<QList<double>> times;
    QList<QList<double>> values;
    vectorsFromFrames(frames.channel, times, values);
    return toRunRawSeries(std::move(times), std::move(values));
}

void InputChannelsModel::slot_channelDataChanged()
{
    // With no rows the last row would be -1 and the signal would carry invalid indexes.
    if (items.isEmpty())
        return;
    // Only the Value column is announced, over all rows, so views need not refresh the other
    // cells.
    emit dataChanged(index(0, ValueColumn), index(int(items.size()) - 1, ValueColumn));
}

void InputChannelsModel::slot_tickInputs()
{
    for (InputChannel* channel : std::as_const(items))
        channel->tick();
}
