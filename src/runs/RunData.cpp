/*
 * Keeps one run in memory: information fields, dyno settings, frames, markers, definition lists
 * and computed channels, backed by its run file. Loading fills these from the file and already
 * begins parts of the computation, which the next pass takes over through the take methods. A
 * setter changes the value in memory, writes it through to the file and reports a failed write to
 * the user. Changes that alter results start a single-shot timer, so a burst of them ends in one
 * recalculation. Channels, frames and definition lists can be dropped and loaded again while the
 * information fields and settings stay.
 */
#include "runs/RunData.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "channels/Channels.h"
#include "channels/ChannelSetup.h"
#include "dyno/DynoSettingId.h"
#include "lib/Tools.h"
#include "lib/signal/Resample.h"
#include "lib/ui/FreqInputIndex.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFieldTexts.h"
#include "runs/ChannelValueProducer.h"
#include "runs/RunFile.h"
#include "runs/RunFileContents.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/LoadCellsAndControllers.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"
#include "runs/recalculation/TimeBaseAndFrequencyInputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QPointF>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

// How long the lists made while the frames were read wait for their pass.
constexpr int ReserveHoldMs = 1000;

// Project fields whose change alters computed results.
bool affectsResults(ProjectListFieldId id)
{
    // setProjectInfo starts a recalculation for these fields only. A field that a computation
    // reads has to be listed here, or the channels keep the results of its old value.
    switch (id) {
    case ProjectField_engineFuelType:
    case ProjectField_engineBoostType:
    case ProjectField_engineInertia:
    case ProjectField_drivetrainInertia:
    case ProjectField_lossFromLoadFactor:
    case ProjectField_engineEfficiency:
    case ProjectField_engineCorrectionFactor:
    case ProjectField_wheelDiameter:
        return true;
    default:
        return false;
    }
}

const char* const tableOpening = "<table border=\"1\" cellpadding=\"3\" cellspacing='0'>";

QString infoRow(const QString& title, const QString& value)
{
    // Both parts are escaped, so a project text with angle brackets or an ampersand shows as typed
    // and cannot break the table. The two-argument arg() fills both places in one pass, so a
    // percent sign with a digit in the title is not filled in again.
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(title.toHtmlEscaped(), value.toHtmlEscaped());
}

// A stored setting value as text when the registry has no text of its own.
QString plainSettingText(const QVariant& value)
{
    // The numbers 1.5 and 2 become "1.5 2". QString::number keeps six significant digits
    // (0.12345678 gives 0.123457), so the text is for display and cannot restore the value.
    if (value.metaType() == QMetaType::fromType<QList<double>>()) {
        QStringList parts;
        for (double v : value.value<QList<double>>())
            parts << QString::number(v);
        return parts.join(QLatin1Char(' '));
    }
    // The points (1, 2) and (3, 4.5) become "1,2 3,4.5": a comma within a point, a space between
    // points.
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>()) {
        QStringList parts;
        for (const QPointF& p : value.value<QList<QPointF>>())
            parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        return parts.join(QLatin1Char(' '));
    }
    return value.toString();
}

} // namespace

// ---- construction and loading -------------------------------------------------------

RunData::RunData(const QString& path, QObject* parent)
    : QObject(parent)
    , runFile(new RunFile(path, this))
    , fileName(runFile->getFileName())
{
    // The three timers are single-shot, and start() on a running timer begins its delay again. Ten
    // quick changes therefore lead to one timeout, counted from the last of them.
    recalculationTimer = new QTimer(this);
    recalculationTimer->setObjectName(QStringLiteral("recalculationTimer"));
    recalculationTimer->setSingleShot(true);
    recalculationTimer->setInterval(RecalculationDelayMs);
    connect(recalculationTimer, &QTimer::timeout, this, &RunData::slot_recalculate);

    modificationTimer = new QTimer(this);
    modificationTimer->setObjectName(QStringLiteral("modificationTimer"));
    modificationTimer->setSingleShot(true);
    modificationTimer->setInterval(ModificationDelayMs);
    connect(modificationTimer, &QTimer::timeout, this, &RunData::slot_updateModificationTime);

    releaseTimer = new QTimer(this);
    releaseTimer->setObjectName(QStringLiteral("releaseTimer"));
    releaseTimer->setSingleShot(true);
    releaseTimer->setInterval(ReleaseDelayMs);
    connect(releaseTimer, &QTimer::timeout, this, &RunData::releaseUnreadChannels);

    connect(runFile, &RunFile::signal_progress, this, &RunData::signal_progress);
    // A failed flush belongs to no single field, so it is reported with general words. It shares
    // the one-message rule of reportWriteResult with the field writes.
    connect(runFile, &RunFile::signal_flushFailed, this, [this] { reportWriteResult(-1, tr("the latest changes")); });
    // Sized before anything is loaded, because the getters and setters check ids against these
    // lists: with empty lists the setters would refuse each id as unknown.
    projectInfo = QList<QVariant>(ProjectField_COUNT);
    runInfo = QList<QVariant>(RunField_COUNT);
}

RunData::~RunData()
{
    // The channels go first: their producers are stopped here, so values being computed are
    // finished before the lists and frames disappear.
    clearVectorChannels();
    deleteChannelModels();
    frames.clear();
    // Comes after the channels, since clearing them has just handed their sample lists to
    // recycleSamples.
    Recalculation::returnFreedSamples();
    // Last: it holds the path.
    delete runFile;
    runFile = nullptr;
}

// True means failure, as in the load methods below. OpenedRunsManager::openRun deletes the run on
// true.
bool RunData::openFile()
{
    return runFile->open(QString(fileName));
}

// Moves the large parts instead of copying them, so contents must be refilled before it is read
// again. None of the loaded flags is touched here.
void RunData::takeContents(RunFileContents_t&& contents)
{
    dynoSettings = std::move(contents.dynoSettings);
    projectInfo = std::move(contents.projectInfo);
    runInfo = std::move(contents.runInfo);
    frames = std::move(contents.frames);
    oldRollerNumbering = contents.oldRollerNumbering;
}

// Returns false both when the fields were read now and when they were there already. The flag is
// set only after a successful read, so a failed one is tried again on the next call.
bool RunData::loadRunInfo()
{
    if (runInfoLoaded)
        return false;
    // The same read fills oldRollerNumbering, on which rollerInstance depends.
    if (runFile->readRunInfo(runInfo, oldRollerNumbering) < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "Error loading run info" << fileName;
        return true;
    }
    runInfoLoaded = true;
    return false;
}

bool RunData::loadProjectInfo()
{
    if (projectInfoLoaded)
        return false;
    if (runFile->readProjectInfo(projectInfo) < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "Error loading project info" << fileName;
        return true;
    }
    projectInfoLoaded = true;
    return false;
}

// The setting getters do not load anything themselves: until the settings have been read, they
// answer with the caller's default.
bool RunData::loadDynoSettings()
{
    if (dynoSettingsLoaded)
        return false;
    if (runFile->readDynoSettings(dynoSettings) < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "Error loading dyno settings" << fileName;
        return true;
    }
    dynoSettingsLoaded = true;
    return false;
}

// Reads the frames with their fields first, then the markers, the definition lists and the
// miscellaneous channels text. Returns true on failure; allDataLoaded is set only when no part
// failed, so the next call after a failure reads everything again.
bool RunData::loadAllRunData()
{
    if (allDataLoaded)
        return false;
    // Everything the load reads of the file is held together: one budget for all of it.
    const auto read = runFile->beginRead();
    // Nothing of a file whose data would not fit in memory is read, not even its run length.
    if (!runFile->fitsInMemory()) {
        qDebug().noquote() << Q_FUNC_INFO << "Error loading all run data" << fileName;
        return true;
    }
    // A pass follows the reading; idle threads map the pages of its lists
    // meanwhile, and begin its longest chains once their frames are read.
    quint64 reserve = 0;
    // The length is needed before the reading starts, to size the reserve. It is peeked from the
    // file when the run information has not been loaded yet.
    const double runLength = runInfoLoaded ? getRunInfo(RunField_runLength, 0.0).toDouble()
                                           : runFile->peekRunInfo(RunField_runLength).toDouble();
    const int rate = analysisSampleRate();
    // A length that is zero, negative, NaN or infinite gives -1. Nothing is reserved or prefetched
    // then, but the load itself goes on. The application object is required because it carries the
    // timer that releases the reserve.
    const int samples = std::isfinite(runLength) && runLength > 0 && QCoreApplication::instance()
        ? Recalculation::timeBaseSampleCount(runLength, rate)
        : -1;
    if (samples > 0)
        reserve = Recalculation::holdSampleReserve(samples);
    // What an earlier load began may belong to other frames or another sample rate.
    dropPrefetch();
    const QVariant deviceCode
        = runInfoLoaded ? getRunInfo(RunField_deviceCode) : runFile->peekRunInfo(RunField_deviceCode);
    // A local profile, because runDeviceProfile is set only at the end of the load, while the
    // callback needs the input counts during the reading.
    DeviceProfile profile;
    // Bounded before the cast: 300 becomes 255, where the cast alone would wrap it to 44.
    profile.setDeviceCode(quint8(qBound(0, deviceCode.toInt(), 255)));
    // Stays unset without a sample count. The callback refers to the local profile, so it must not
    // be called after this method has returned.
    RunFile::KindRead kindRead;
    if (samples > 0)
        kindRead = [this, rate, samples, &profile](int kind, const RunFileContents_t& contents) {
            prefetchFrameKind(kind, contents, rate, samples, profile);
        };
    bool failed = runFile->readAll(this, kindRead) < 0;
    if (failed) {
        qDebug().noquote() << Q_FUNC_INFO << "Error loading all run data" << fileName;
        dropPrefetch();
    }
    // Unreadable frames still leave the markers and attached lists to load; the
    // run is not computable then and the failure is reported all the same.
    if (!failed || runFile->contentsRead()) {
        // Collects refusals of the markers, the lists and the text below; a single one discards
        // all three.
        bool refused = runFile->readMarkers(markerTimes, markerChannels) < 0;
        // Parallel lists: a damaged file must not give a marker without its key.
        while (markerChannels.size() < markerTimes.size())
            markerChannels.append(QString());
        // Three times with five keys keep the first three keys; three times with one key have got
        // two empty keys from the loop above.
        markerChannels = markerChannels.mid(0, markerTimes.size());

        // Lists of an earlier load go first: the insert below would replace only their pointers
        // and leave the old objects behind.
        deleteChannelModels();
        for (const QString& name : RunDefinitionLists::elementNames()) {
            // Within the load's one read, a refusal refuses every later part of it too.
            const RunFileRead<QString> read = runFile->readFile(name);
            if (read.isRefused()) {
                refused = true;
                break;
            }
            const QString& text = read.value();
            // Stored whether or not a loader exists or succeeds, so getDefinitionText can still
            // give the text of an element that has no list object.
            definitionTexts.insert(name, text);
            const RunDefinitionLists::LoaderHook& loader = RunDefinitionLists::loader(name);
            if (!loader.isSet())
                continue;
            QObject* list = loader(text, this);
            if (list)
                definitionLists.insert(name, list);
            else
                qDebug().noquote() << Q_FUNC_INFO << "Cannot load" << name << "of" << fileName
                                   << "- keeping its stored text";
        }
        const RunFileRead<QString> misc = runFile->readFile(QStringLiteral("miscChannelsDescriptor"));
        refused = refused || misc.isRefused();
        miscChannelsDescriptor = misc.value();
        // A list or the markers past what the file may take: the file is refused as a whole.
        if (refused) {
            qDebug().noquote() << Q_FUNC_INFO << "Error loading all run data" << fileName;
            failed = true;
            // Also removes what the loop stored before the refusal, for example the first two
            // lists when the third was refused.
            deleteChannelModels();
            definitionTexts.clear();
            miscChannelsDescriptor.clear();
            markerTimes.clear();
            markerChannels.clear();
        }
        // When the frames were unreadable but the contents were read, failed is still true here:
        // markers and lists are usable, yet the run does not count as loaded.
        allDataLoaded = !failed;
    }
    // Done after a failure too; a missing device code counts as 0.
    const int code = runInfo.value(RunField_deviceCode).toInt();
    runDeviceProfile.setDeviceCode(quint8(qBound(0, code, 255)));
    // Taken over by a pass that begins before this fires.
    if (reserve)
        QTimer::singleShot(ReserveHoldMs, QCoreApplication::instance(),
                           [reserve] { Recalculation::releaseSampleReserve(reserve); });
    // Bound to this run, so the timer is cancelled when the run is deleted. The reserve's timer
    // above hangs on the application instead, because the reserve must be released even if the run
    // is gone by then.
    if (frequencyPrefetch || loadCellPrefetch)
        QTimer::singleShot(
            ReserveHoldMs, this,
            [this, frequency = std::weak_ptr(frequencyPrefetch), loadCells = std::weak_ptr(loadCellPrefetch)] {
                // The weak pointers tell the prefetch of this load from a newer one. If the run is
                // loaded again within the delay, the member holds another object, the comparison
                // fails, and the newer prefetch is left to its own timer.
                if (frequencyPrefetch == frequency.lock())
                    frequencyPrefetch.reset();
                if (loadCellPrefetch == loadCells.lock())
                    loadCellPrefetch.reset();
            });
    return failed;
}

void RunData::prefetchFrameKind(int kind, const RunFileContents_t& contents, int rate, int samples,
                                const DeviceProfile& profile)
{
    // Counts the inputs from 0: Frame_freq_1 gives 0 and the next kind 1. Kinds below Frame_freq_1
    // become negative and fail the range test.
    const int input = kind - Frame_freq_1;
    // With four frequency inputs in the profile, inputs 0 to 3 are begun and 4 is not. The upper
    // bound of 6 holds even if the profile states more.
    if (input >= 0 && input < qBound(0, profile.frequencyInputs, 6)) {
        Recalculation::prefetchFrequencyInput(frequencyPrefetch, input, contents.dynoSettings, contents.frames,
                                              qBound(0, profile.frequencyInputChannels, 5), rate, samples,
                                              !isReleasingChannels());
    } else if (kind == Frame_loadCellV2) {
        // Both load cell kinds read: the pass takes the second where it has records.
        loadCellPrefetch = Recalculation::prefetchLoadCells(contents.dynoSettings, contents.frames,
                                                            qBound(0, profile.loadCells, 4), rate, samples);
    }
}

// Lets go of the run's own references only: a pass that has taken a prefetch keeps it alive
// through its shared pointer.
void RunData::dropPrefetch()
{
    frequencyPrefetch.reset();
    loadCellPrefetch.reset();
}

// Leaves the member empty, so a prefetch serves one pass at most and the hold timer of the load
// finds nothing of it to drop.
std::shared_ptr<Recalculation::FrequencyPrefetch_t> RunData::takeFrequencyPrefetch()
{
    return std::exchange(frequencyPrefetch, {});
}

std::shared_ptr<Recalculation::LoadCellPrefetch_t> RunData::takeLoadCellPrefetch()
{
    return std::exchange(loadCellPrefetch, {});
}

// Frees the bulky parts only. Information fields, settings, markers and definition texts stay, and
// loadAllRunData reads the frames and lists again when they are needed.
void RunData::unloadData()
{
    clearVectorChannels();
    clearFrames();
    deleteChannelModels();
}

void RunData::clearVectorChannels()
{
    // While this is false, setProjectInfo and setDynoSetting change values without starting a
    // recalculation.
    channelsComputed = false;
    for (const QMetaObject::Connection& c : std::as_const(connections))
        disconnect(c);
    connections.clear();
    // Collected while the registry is still filled, because stopping, recycling and deleting below
    // all work from this list.
    const QList<VectorChannel*> all = allChannelObjects();
    channelRegistry.clear();
    timeChannel = nullptr;
    if (releaseTimer)
        releaseTimer->stop();
    // Values a reader has begun to compute are finished first; the others never will be.
    for (const std::shared_ptr<ChannelValueProducer_t>& producer : pendingWorkOf(all))
        producer->stop();
    // A pass that begins replaces the lists by ones of the same length (released ones are empty).
    for (VectorChannel* channel : std::as_const(all))
        Recalculation::recycleSamples(channel->rawValues);
    // Deleted only now: the producers were found through these channels, and their sample lists
    // had to be taken out first.
    qDeleteAll(all);
    // The raw series are the pass's too.
    for (RunRawSeries_t& series : freqInputRaw)
        series = RunRawSeries_t();
    rawSeriesReleased = false;
}

void RunData::clearFrames()
{
    // The prefetched results were begun from the frames that are cleared here. Resetting
    // allDataLoaded below makes the next loadAllRunData read the file instead of returning at
    // once.
    dropPrefetch();
    frames.clear();
    allDataLoaded = false;
}

void RunData::deleteChannelModels()
{
    // The map is emptied before the objects are deleted, so getDefinitionList, if called during
    // the deletion, gives null and not a list being destroyed.
    const QList<QObject*> lists = definitionLists.values();
    definitionLists.clear();
    qDeleteAll(lists);
}

// ---- information fields -----------------------------------------------------------------

QVariant RunData::getRunInfo(RunListFieldId id, const QVariant& defaultValue) const
{
    // A null entry counts as missing and gives the default, as does an unknown id. An empty text
    // or a 0 is not null and is returned as stored.
    if (id < 0 || id >= runInfo.size() || runInfo.at(id).isNull())
        return defaultValue;
    return runInfo.at(id);
}

QVariant RunData::getProjectInfo(ProjectListFieldId id, const QVariant& defaultValue) const
{
    if (id < 0 || id >= projectInfo.size() || projectInfo.at(id).isNull())
        return defaultValue;
    return projectInfo.at(id);
}

QString RunData::getRunInfoText(RunListFieldId id) const
{
    return RunFieldTexts::valueText(RunFieldTexts::RunTable, id, getRunInfo(id));
}

QString RunData::getProjectInfoText(ProjectListFieldId id) const
{
    return RunFieldTexts::valueText(RunFieldTexts::ProjectTable, id, getProjectInfo(id));
}

// Shows one message per series of failures: the first failed write sets the flag, the next
// successful one clears it. Failure, failure, success, failure gives two messages.
void RunData::reportWriteResult(int status, const QString& what)
{
    if (status == 0) {
        writeErrorShown = false;
        return;
    }
    if (writeErrorShown)
        return;
    // Set before the message is shown, so a write that fails while it is open does not bring up a
    // second one.
    writeErrorShown = true;
    if (runFile->isReadOnly()) {
        // Said once for the whole run: every later change meets the same cause.
        showError(tr("The run file %1 can only be viewed: %2. Changes of this run are not saved in it.")
                      .arg(fileName, runFile->errorText()));
        return;
    }
    // Names the field, never its value (it may be a customer's data).
    showError(tr("Cannot save %1 in the run file %2: %3. The change is kept only until the run is closed.")
                  .arg(what, fileName, runFile->errorText()));
}

// Returns 0 for an unchanged value, -1 for an unknown id and otherwise the status of the write.
// The new value stays in memory even when the write fails.
int RunData::setRunInfo(RunListFieldId id, const QVariant& value)
{
    if (id < 0 || id >= runInfo.size()) {
        qDebug().noquote() << Q_FUNC_INFO << "No run field" << int(id);
        return -1;
    }
    // The pass that made the kept channels wrote these already.
    if (restoring || runInfo.at(id) == value)
        return 0;
    runInfo[id] = value;
    // The two time stamps do not count as modifications. Without this test
    // slot_updateModificationTime, which sets one of them through this method, would restart its
    // own timer without end.
    if (id != RunField_modificationTimestamp && id != RunField_lastAccessTimestamp)
        modificationTimer->start();
    // Sent before the write, so listeners show the value the run now holds even if the file does
    // not take it.
    emit signal_runInfoChanged(fileName, id, value);
    const int status = runFile->writeRunInfoField(id, value);
    if (status != 0)
        qDebug().noquote() << Q_FUNC_INFO << "Error updating run info in file" << int(id) << value;
    reportWriteResult(status, RunFieldCatalogue::runFieldKey(id));
    return status;
}

int RunData::setProjectInfo(ProjectListFieldId id, const QVariant& value, bool emitSignal)
{
    if (id < 0 || id >= projectInfo.size()) {
        qDebug().noquote() << Q_FUNC_INFO << "No project field" << int(id);
        return -1;
    }
    // The stored fields must be in memory before one of them changes: a later first load would
    // otherwise read over the new value, and the comparison below would be made against an empty
    // field.
    loadProjectInfo();
    if (projectInfo.at(id) == value)
        return 0;
    projectInfo[id] = value;
    // Before the first computation there are no results to renew. When the timer is already
    // running, this begins its delay again.
    if (channelsComputed && affectsResults(id))
        recalculationTimer->start(RecalculationDelayMs);
    if (emitSignal)
        emit signal_projectInfoChanged(fileName, id, value);
    const int status = runFile->writeProjectInfoField(id, value);
    // Project fields hold customer data: the log names the field only.
    if (status != 0)
        qDebug().noquote() << Q_FUNC_INFO << "Error updating project info in file, field" << int(id);
    reportWriteResult(status, RunFieldCatalogue::projectFieldKey(id));
    // A failed write is always -1 here, while setRunInfo passes on the status of the file.
    return status != 0 ? -1 : 0;
}

void RunData::slot_updateModificationTime()
{
    // Goes through setRunInfo, so the time stamp is signalled and written like other fields. It
    // runs once, when the changes have paused for ModificationDelayMs.
    setRunInfo(RunField_modificationTimestamp, QVariant(qlonglong(QDateTime::currentMSecsSinceEpoch())));
}

QString RunData::getTimestampString() const
{
    // Shown in local time. A run without a creation time gives the start of the Unix epoch, not an
    // empty text.
    return QDateTime::fromMSecsSinceEpoch(getRunInfo(RunField_creationTimestamp, 0).toLongLong())
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Has no colons or spaces, as it becomes part of file names. getVideoFilePath builds on this
// format: with a changed one, the videos already stored would no longer be found.
QString RunData::getTimestampFileString() const
{
    return QDateTime::fromMSecsSinceEpoch(getRunInfo(RunField_creationTimestamp, 0).toLongLong())
        .toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

QString RunData::getVideoFilePath() const
{
    // Derived from the creation time and not from the run's file name, so a renamed run file still
    // finds its video.
    return MySettings::instance().mediaDir.filePath(getTimestampFileString() + QStringLiteral(".mp4"));
}

bool RunData::hasVideoFile() const
{
    return QFile::exists(getVideoFilePath());
}

QString RunData::getExportFileName() const
{
    const QString a = getProjectInfo(ProjectField_vehicleId).toString();
    const QString b = getProjectInfo(ProjectField_projectName).toString();
    QString name;
    if (!a.isEmpty() && !b.isEmpty())
        name = a + QLatin1Char(' ') + b;
    else if (!a.isEmpty())
        name = a;
    else
        name = b;
    sanitizeFileName(name);
    // Removes tabs, line breaks and other control characters. The static expression is compiled
    // once, on the first call.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1F\\x7F]"));
    name.remove(control);
    name = name.trimmed();
    // Windows does not keep trailing dots and spaces in file names. A loop is needed because
    // removing one can uncover the other: "Test. ." takes three steps to become "Test".
    while (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // Reached without vehicle id and project name, and also when they consisted only of characters
    // removed above.
    if (name.isEmpty())
        return getTimestampFileString();
    return name;
}

QString RunData::getInfoHtml() const
{
    const bool dev = DynoApplication::devMode;
    const QString opening = QString::fromLatin1(tableOpening);
    QString html = QStringLiteral("<h1>Project information</h1>") + opening;
    for (int id = 0; id < ProjectField_COUNT; ++id) {
        // Internal fields are listed in developer mode only; the run fields below follow the same
        // rule.
        if (!dev && RunFieldTexts::isInternal(RunFieldTexts::ProjectTable, id))
            continue;
        html += infoRow(RunFieldTexts::title(RunFieldTexts::ProjectTable, id),
                        getProjectInfoText(ProjectListFieldId(id)));
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<br><h1>Run information</h1>") + opening;
    for (int id = 0; id < RunField_COUNT; ++id) {
        if (!dev && RunFieldTexts::isInternal(RunFieldTexts::RunTable, id))
            continue;
        html += infoRow(RunFieldTexts::title(RunFieldTexts::RunTable, id), getRunInfoText(RunListFieldId(id)));
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<br><h1>Dyno settings</h1>") + opening;
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    // QMap iterates in key order, so the rows are sorted as text: a key ending in 10 comes before
    // the same key ending in 2.
    for (auto it = dynoSettings.cbegin(); it != dynoSettings.cend(); ++it) {
        QString text = schema ? schema->valueText(it.key(), it.value()) : QString();
        if (text.isEmpty())
            text = plainSettingText(it.value());
        html += infoRow(it.key(), text);
    }
    html += QStringLiteral("</table>");
    return html;
}

int RunData::flushRunFile()
{
    return runFile->flush();
}

// ---- dyno settings -------------------------------------------------------------------------

QString RunData::dynoSettingKey(DynoSettingId id, int instance)
{
    // An empty key stands for "no such setting": no schema, a negative instance or an undeclared
    // id. dynoSettingIn turns it into the default, setDynoSetting into -1.
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!schema || instance < 0 || !schema->hasSetting(id))
        return QString();
    return schema->key(id, instance);
}

QVariant RunData::getDynoSettingByKey(const QString& key, const QVariant& defaultValue) const
{
    return dynoSettings.value(key, defaultValue);
}

QVariant RunData::getDynoSetting(DynoSettingId id, int instance, const QVariant& defaultValue) const
{
    return dynoSettingIn(dynoSettings, id, instance, defaultValue);
}

// Works on the map it is given, not on the run, so settings held elsewhere can be looked up by the
// same rules.
QVariant RunData::dynoSettingIn(const QMap<QString, QVariant>& settings, DynoSettingId id, int instance,
                                const QVariant& defaultValue)
{
    const QString key = dynoSettingKey(id, instance);
    if (key.isEmpty())
        return defaultValue;
    return settings.value(key, defaultValue);
}

double RunData::getDynoSettingDouble(DynoSettingId id, int instance, double defaultValue) const
{
    // The default replaces a missing setting only; a stored text that is not a number gives 0.
    return getDynoSetting(id, instance, defaultValue).toDouble();
}

QList<QPointF> RunData::getDynoSettingPoints(DynoSettingId id, int instance) const
{
    return dynoSettingPointsIn(dynoSettings, id, instance);
}

QList<QPointF> RunData::dynoSettingPointsIn(const QMap<QString, QVariant>& settings, DynoSettingId id, int instance)
{
    const QVariant value = dynoSettingIn(settings, id, instance, QVariant());
    // Points come in two forms: a typed list, returned as it is, or a list of variants, converted
    // one by one below. A missing setting gives an empty list.
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>())
        return value.value<QList<QPointF>>();
    QList<QPointF> points;
    const QVariantList list = value.toList();
    for (const QVariant& v : list)
        points.append(v.toPointF());
    return points;
}

int RunData::setDynoSetting(DynoSettingId id, const QVariant& value, int instance)
{
    const QString key = dynoSettingKey(id, instance);
    if (key.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << "Dyno setting not declared" << id << instance;
        return -1;
    }
    // Only the memory and the timer depend on a change. The write below is made for an unchanged
    // value too, which repeats one that failed earlier.
    if (dynoSettings.value(key) != value) {
        dynoSettings.insert(key, value);
        if (channelsComputed)
            recalculationTimer->start(RecalculationDelayMs);
    }
    const int status = runFile->writeDynoSetting(id, value, instance);
    if (status != 0)
        qDebug().noquote() << Q_FUNC_INFO << "Error updating dyno setting in file" << id << value << instance;
    reportWriteResult(status, key);
    return status;
}

// One protected key among the setting's access keys is enough to lock it. Nothing counts as locked
// while access control is open or no schema exists.
bool RunData::isDynoSettingLocked(DynoSettingId id, int instance)
{
    if (!accessControlManager.locked)
        return false;
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!schema)
        return false;
    const QStringList keys = schema->accessKeys(id, instance);
    for (const QString& key : keys)
        if (accessControlManager.isProtected(key))
            return true;
    return false;
}

// Replaces the recorded settings by the present ones, skipping locked settings and counting them
// for the caller. A failed write does not stop the loop; the result is -1 if at least one failed.
int RunData::updateWithCurrentDynoSettings(int* keptLocked)
{
    int kept = 0;
    int result = 0;
    const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
    if (!schema)
        qDebug().noquote() << Q_FUNC_INFO << "Dyno settings not declared" << fileName;
    const QList<int> ids = schema ? schema->settingIds() : QList<int>();
    for (int id : ids) {
        const int count = schema->instanceCount(id);
        for (int instance = 0; instance < count; ++instance) {
            if (isDynoSettingLocked(id, instance)) {
                ++kept;
                continue;
            }
            // The run keeps what it recorded of instances the present configuration lacks.
            const QVariant value = schema->value(id, instance);
            if (!value.isValid())
                continue;
            if (setDynoSetting(id, value, instance) != 0)
                result = -1;
        }
    }
    if (kept > 0)
        qDebug().noquote() << Q_FUNC_INFO << kept << "settings of locked pages kept as recorded" << fileName;
    if (keptLocked)
        *keptLocked = kept;
    // Started even if no value changed or no channels exist yet. The calls of setDynoSetting may
    // have started the same timer already, so this still ends in one pass.
    recalculationTimer->start(RecalculationDelayMs);
    return result;
}

// Gives the instance under which a roller's inertia is stored, or -1 if there is none. With the
// present numbering, roller 3 is simply instance 3.
int RunData::rollerInstance(int roller) const
{
    if (roller < 0)
        return -1;
    if (!oldRollerNumbering)
        return roller;
    // Old files numbered the rollers by frequency input (2 is the engine input).
    if (roller > 3)
        return -1;
    // The range test above keeps the cast exact: 256 would wrap to 0 and give the input of another
    // roller. 0xFF means that no input belongs to the index.
    const quint8 input = freqInputFromIndex4(quint8(roller));
    return input == 0xFF ? -1 : int(input);
}

double RunData::getRollerInertia(int roller) const
{
    const int instance = rollerInstance(roller);
    if (instance < 0)
        return 0.0;
    return getDynoSettingDouble(IdInertia, instance, 0.0);
}

int RunData::setRollerInertia(int roller, double value)
{
    // The same mapping as in getRollerInertia, so a value set here is read back from the same
    // instance in files with the old numbering too.
    const int instance = rollerInstance(roller);
    if (instance < 0) {
        qDebug().noquote() << Q_FUNC_INFO << "No inertia setting for roller" << roller;
        return -1;
    }
    return setDynoSetting(IdInertia, value, instance);
}

double RunData::getRollerRadius(int roller) const
{
    const double wheelDiameter = getProjectInfo(ProjectField_wheelDiameter, 0.0).toDouble();
    // A hub dyno has no roller under the tyre, so the wheel's own radius counts: a wheel diameter
    // of 0.6 gives 0.3. Without a wheel diameter the stored roller diameter is used.
    if (getDynoSetting(IdDynoType, 0, 0).toInt() == DynoTypeHub && wheelDiameter > 0)
        return wheelDiameter / 2.0;
    return getDynoSettingDouble(IdRollerDiameter, roller, 0.0) / 2.0;
}

bool RunData::isSlipEstimationEnabled() const
{
    if (getDynoSetting(IdDynoType, 0, 0).toInt() != DynoTypeRoller)
        return false;
    // One support roller switches the estimation off for the whole run. A profile without rollers
    // passes the loop and gives true.
    for (int roller = 0; roller < runDeviceProfile.rollers; ++roller)
        if (getDynoSetting(IdSupportRoller, roller, 0).toInt() != 0)
            return false;
    return true;
}

double RunData::getSlipPerTractiveForce(double coefficient) const
{
    double mass = getProjectInfo(ProjectField_mass, 0.0).toDouble();
    // Written as !(mass > 0) so that NaN is caught too; a test for mass <= 0 would let it through.
    if (!isSlipEstimationEnabled() || !(mass > 0))
        return 0.0;
    const int driveWheels = getProjectInfo(ProjectField_driveWheels, -1).toInt();
    // A missing drive wheel field reads as -1 and is therefore also counted with half the mass.
    if (driveWheels >= -1 && driveWheels <= 1)
        mass /= 2.0;
    // A coefficient of 0.05 and a mass of 1000, halved to 500, give 0.05 / (500 * 9.81), about
    // 0.0000102.
    return coefficient / (mass * 9.81);
}

bool RunData::hasLoadCellReading() const
{
    for (int cell = 0; cell < runDeviceProfile.loadCells; ++cell) {
        // One cell is enough. It counts when its roller setting is not 0 or when A and B are both
        // non-zero; A alone does not count.
        if (getDynoSetting(IdLoadCellRoller, cell, 0).toInt() != 0)
            return true;
        // NaN counts as set.
        const double a = getDynoSettingDouble(IdLoadCellA, cell, 0.0);
        const double b = getDynoSettingDouble(IdLoadCellB, cell, 0.0);
        if (a != 0.0 && b != 0.0)
            return true;
    }
    return false;
}

// ---- channels and frames -------------------------------------------------------------------

VectorChannel* RunData::getVectorChannel(int channelId, int instance) const
{
    // Null has three causes: an unknown channel id, an instance outside the list, or a slot that
    // exists but is empty.
    const auto it = channelRegistry.constFind(channelId);
    if (it == channelRegistry.constEnd() || instance < 0 || instance >= it->size())
        return nullptr;
    return it->at(instance);
}

// Leaves out empty slots, so a position in the result is not the instance number of a channel.
QList<VectorChannel*> RunData::getVectorChannels() const
{
    QList<VectorChannel*> out;
    for (const QList<VectorChannel*>& list : channelRegistry)
        for (VectorChannel* channel : list)
            if (channel)
                out.append(channel);
    return out;
}

VectorChannel* RunData::findVectorChannelForArgument(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    // Compares the source key of the setup, whereas findVectorChannelByKey compares the setup's
    // own key. The first match is returned.
    for (VectorChannel* channel : getVectorChannels())
        if (VectorChannel::sourceKeyOf(channel->setup) == key)
            return channel;
    return nullptr;
}

VectorChannel* RunData::findVectorChannelByKey(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    // A channel without a setup has no key and is passed over.
    for (VectorChannel* channel : getVectorChannels())
        if (channel->setup && channel->setup->key == key)
            return channel;
    return nullptr;
}

VectorChannel* RunData::getVehicleParameterChannel(int index) const
{
    return getVectorChannel(VehicleParameterFamily, index);
}

void RunData::resetVehicleParameterSlots()
{
    QList<VectorChannel*> old = channelRegistry.value(VehicleParameterFamily);
    channelRegistry.insert(VehicleParameterFamily, QList<VectorChannel*>(VehicleParameterSlots, nullptr));
    // A channel may also stand in a slot of another family. The slots here were emptied just
    // before, so a channel that is still registered is in use elsewhere and must not be deleted.
    for (VectorChannel* channel : old)
        if (channel && !getVectorChannels().contains(channel))
            delete channel;
}

VectorChannel* RunData::getOrCreateVehicleParameterChannel(int index)
{
    if (index < 0 || index >= VehicleParameterSlots)
        return nullptr;
    // The slots are made by resetVehicleParameterSlots. Before that, even a valid index gives
    // null.
    auto it = channelRegistry.find(VehicleParameterFamily);
    if (it == channelRegistry.end() || index >= it->size())
        return nullptr;
    if (VectorChannel* existing = it->at(index))
        return existing;
    RunChannel* source = channels.getVehicleParameterChannel(index);
    if (!source)
        return nullptr;
    // Takes the run's present sample count, rate and time channel, so these must be set before the
    // first channel is created here.
    auto* channel = new VectorChannel(source, sampleCount, double(sampleRate()), timeChannel, false);
    (*it)[index] = channel;
    return channel;
}

void RunData::setVehicleParameterValues(VectorChannel* source, int index)
{
    VectorChannel* target = getOrCreateVehicleParameterChannel(index);
    // The target slot is filled even when there is no source to copy from. A channel that is its
    // own source already holds the values.
    if (!target || !source || target == source)
        return;
    target->getRawValuesForWrite() = source->getRawValues();
}

void RunData::removeVectorChannel(QList<VectorChannel*>& list, int instance)
{
    if (instance < 0 || instance >= list.size())
        return;
    VectorChannel* channel = list.at(instance);
    // The slot is emptied, not removed, so the instances after it keep their numbers.
    list[instance] = nullptr;
    if (!channel)
        return;
    // The list may be a copy of the run's own: clear the run's slots too.
    for (QList<VectorChannel*>& family : channelRegistry)
        for (VectorChannel*& slot : family)
            if (slot == channel)
                slot = nullptr;
    if (timeChannel == channel)
        timeChannel = nullptr;
    delete channel;
}

double RunData::getFrameSamplingFrequency(int kind) const
{
    if (kind < 0 || kind >= Frame_COUNT)
        return 0.0;
    // Another sampling type is only logged; the stored frequency is returned all the same.
    if (frames.samplingType[kind] != 1)
        qDebug().noquote() << Q_FUNC_INFO << "Frame doesn't have constant sampling frequency" << kind;
    return frames.samplingFrequency[kind];
}

int RunData::analysisSampleRate()
{
    const int rate
        = MySettings::instance().value(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500).toInt();
    // A setting of 0 or a text that is no number becomes 1, so a rate used as a divisor is never
    // 0; 5000 becomes 1000.
    return qBound(1, rate, 1000);
}

void RunData::resampleOnto(const QList<double>& times, const QList<double>& values, QList<double>& out, int mode) const
{
    // Uses the run's own rate and sample count, so the result matches its channels sample by
    // sample.
    resample(&times, &values, &out, double(sampleRate()), sampleCount, mode);
}

void RunData::differentiate(const QList<double>& input, QList<double>& output) const
{
    Recalculation::centralDifference(input, output, sampleRate());
}

void RunData::requestRecalculation()
{
    // Returns at once. Further requests within the delay begin it again and share one pass.
    recalculationTimer->start(RecalculationDelayMs);
}

int RunData::slot_recalculate()
{
    return recalculate(false);
}

// ---- markers ----------------------------------------------------------------------------------

void RunData::addMarker(double time, const QString& channelKey)
{
    // Compares the exact time and ignores the channel: a second marker at the same time is dropped
    // even if its key differs.
    if (markerTimes.contains(time))
        return;
    markerTimes.append(time);
    markerChannels.append(channelKey);
    emit signal_updateMarkers();
    // The complete lists are written each time, not just the new marker. If that fails, the marker
    // stays in memory and on display.
    const int status = runFile->writeMarkers(markerTimes, markerChannels);
    if (status != 0)
        qDebug().noquote() << Q_FUNC_INFO << "Error writing markers" << fileName;
    reportWriteResult(status, QStringLiteral("markers"));
}

void RunData::slot_clearMarkers()
{
    markerTimes.clear();
    markerChannels.clear();
    emit signal_updateMarkers();
    // Writing the empty lists takes the markers out of the file too, so they do not return with
    // the next load.
    const int status = runFile->writeMarkers(markerTimes, markerChannels);
    if (status != 0)
        qDebug().noquote() << Q_FUNC_INFO << "Error writing markers" << fileName;
    reportWriteResult(status, QStringLiteral("markers"));
}

// ---- definition lists ---------------------------------------------------------------------------

QObject* RunData::getDefinitionList(const QString& elementName) const
{
    // The run keeps ownership: the pointer ends with unloadData or the next full load, so callers
    // must not delete it or hold it across these.
    return definitionLists.value(elementName, nullptr);
}

QString RunData::getDefinitionText(const QString& elementName) const
{
    // Unlike the list objects, the texts survive unloadData. An unknown name gives an empty text.
    return definitionTexts.value(elementName);
}
