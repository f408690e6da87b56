#pragma once
// One opened run: what its run file holds, in memory, and what is computed from
// it. Every change of the run's information, settings or markers goes straight
// into its run file and is announced with the run's file name. A change that
// affects computed results restarts the recalculation 300 ms after the last one.

#include "channels/ChannelId.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "lib/Hook.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/RunFrames.h"
#include "runs/recalculation/RunRawSeries.h"

#include <QList>
#include <QPointF>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QFormLayout;
class QTimer;
class RunFile;
struct ChannelValueProducer_t;
struct RunFileContents_t;
class VectorChannel;
namespace Recalculation {
struct FrequencyPrefetch_t;
struct LoadCellPrefetch_t;
} // namespace Recalculation

class RunData : public QObject
{
    Q_OBJECT

public:
    // The vehicle-parameter family holds this many slots.
    static constexpr int VehicleParameterSlots = 23;
    static constexpr int VehicleParameterFamily = int(ChannelId::vehicleParameter);
    static constexpr int RecalculationDelayMs = 300;
    static constexpr int ModificationDelayMs = 100;
    // Channels brought back and not read are released again this long after.
    static constexpr int ReleaseDelayMs = 2000;

    explicit RunData(const QString& fileName, QObject* parent = nullptr);
    ~RunData() override;

    const QString& getFileName() const { return fileName; }
    RunFile* getRunFile() const { return runFile; }

    // ---- construction and loading (true means failure) ---------------------
    bool openFile();
    // Takes over what the run file's reader read (RunFile::readAll).
    void takeContents(RunFileContents_t&& contents);
    bool loadRunInfo();
    bool loadProjectInfo();
    bool loadDynoSettings();
    bool loadAllRunData();
    void unloadData();
    void clearVectorChannels();
    void clearFrames();
    void deleteChannelModels();

    bool isRunInfoLoaded() const { return runInfoLoaded; }
    bool isProjectInfoLoaded() const { return projectInfoLoaded; }
    bool isDynoSettingsLoaded() const { return dynoSettingsLoaded; }
    bool isAllDataLoaded() const { return allDataLoaded; }
    bool areChannelsComputed() const { return channelsComputed; }

    // ---- information fields ----------------------------------------------------
    // Stored value, or the default when it is null.
    QVariant getRunInfo(RunListFieldId id, const QVariant& defaultValue = {}) const;
    QVariant getProjectInfo(ProjectListFieldId id, const QVariant& defaultValue = {}) const;
    const QList<QVariant>& getRunInfoList() const { return runInfo; }
    const QList<QVariant>& getProjectInfoList() const { return projectInfo; }
    QString getRunInfoText(RunListFieldId id) const;
    QString getProjectInfoText(ProjectListFieldId id) const;
    // 0 when unchanged or written, non-zero when the file write failed.
    int setRunInfo(RunListFieldId id, const QVariant& value);
    int setProjectInfo(ProjectListFieldId id, const QVariant& value, bool emitSignal = true);
    // Creation time, local: "yyyy-MM-dd hh:mm:ss" / "yyyy-MM-dd_hh-mm-ss".
    QString getTimestampString() const;
    QString getTimestampFileString() const;
    QString getVideoFilePath() const;
    bool hasVideoFile() const;
    // "<vehicle id> <project name>" made safe as a file name; the creation time
    // when both are empty.
    QString getExportFileName() const;
    QString getInfoHtml() const;
    // The HDF5 status of the flush; negative when no file is open.
    int flushRunFile();

    // ---- dyno settings of the run -------------------------------------------------
    const QMap<QString, QVariant>& getDynoSettings() const { return dynoSettings; }
    QVariant getDynoSettingByKey(const QString& key, const QVariant& defaultValue = {}) const;
    QVariant getDynoSetting(DynoSettingId id, int instance, const QVariant& defaultValue = {}) const;
    // getDynoSetting in a settings map of a run file (one being read).
    static QVariant dynoSettingIn(const QMap<QString, QVariant>& settings, DynoSettingId id, int instance,
                                  const QVariant& defaultValue = {});
    double getDynoSettingDouble(DynoSettingId id, int instance, double defaultValue) const;
    // A characteristic setting as its points; empty when the run has none.
    QList<QPointF> getDynoSettingPoints(DynoSettingId id, int instance) const;
    static QList<QPointF> dynoSettingPointsIn(const QMap<QString, QVariant>& settings, DynoSettingId id, int instance);
    // The write status (0 or -1); the value is stored in memory either way.
    int setDynoSetting(DynoSettingId id, const QVariant& value, int instance);
    // Copies every current setting into the run, except those shown on a
    // settings page that is locked now (their count goes to *keptLocked). 0, or
    // -1 when a write failed.
    int updateWithCurrentDynoSettings(int* keptLocked = nullptr);
    // Whether the settings page of the instance is locked: editing the run's copy
    // of it is refused as on the page itself.
    static bool isDynoSettingLocked(DynoSettingId id, int instance);

    double getRollerInertia(int roller) const;
    int setRollerInertia(int roller, double value);
    double getRollerRadius(int roller) const;
    bool isSlipEstimationEnabled() const;
    double getSlipPerTractiveForce(double coefficient) const;
    bool hasLoadCellReading() const;
    // The run's calibration editors: a title row per setting, one spin box per instance.
    void addDynoSettingsEditors(QFormLayout* layout);
    // The setting ids addDynoSettingsEditors shows, in order.
    static const QList<DynoSettingId>& editableDynoSettingIds();

    const DeviceProfile& getDeviceProfile() const { return runDeviceProfile; }
    bool isOldRollerNumbering() const { return oldRollerNumbering; }

    // ---- channels and frames ------------------------------------------------------------
    VectorChannel* getVectorChannel(int channelId, int instance) const;
    VectorChannel* getVectorChannel(ChannelId id, int instance) const { return getVectorChannel(int(id), instance); }
    // By ascending ChannelId, then instance.
    QList<VectorChannel*> getVectorChannels() const;
    VectorChannel* findVectorChannelForArgument(const QString& key) const;
    VectorChannel* findVectorChannelByKey(const QString& key) const;
    VectorChannel* getVehicleParameterChannel(int index) const;
    void resetVehicleParameterSlots();
    VectorChannel* getOrCreateVehicleParameterChannel(int index);
    void setVehicleParameterValues(VectorChannel* source, int index);
    // Deletes the instance's channel; its slot (in the list and in the run) stays null.
    void removeVectorChannel(QList<VectorChannel*>& list, int instance);
    VectorChannel* getTimeChannel() const { return timeChannel; }
    int getSampleCount() const { return sampleCount; }

    RunFrames& getFrames() { return frames; }
    const RunFrames& getFrames() const { return frames; }
    double getFrameSamplingFrequency(int kind) const;
    void resampleOnto(const QList<double>& times, const QList<double>& values, QList<double>& out, int mode) const;
    void differentiate(const QList<double>& input, QList<double>& output) const;
    void requestRecalculation();
    // The recalculation pipeline; 0 on success, -1 on failure.
    int recalculate(bool calculateLossModel);
    // The analysis sample rate in Hz (the SETTINGS tab's resample frequency).
    static int analysisSampleRate();
    // The rate of the pass under way (read once at its start), else the current one.
    int sampleRate() const { return passSampleRate > 0 ? passSampleRate : analysisSampleRate(); }
    bool isRecalculating() const { return recalculating; }
    // After a pass, the channels that neither the statistics, the time base nor
    // a shown widget read are released; a read brings them back, computed by
    // the same stages from the same inputs (all released ones in one go). Those
    // brought back and not read are released again a while later. Off: every
    // channel keeps its values (the whole pass, for comparisons).
    static void setReleasingChannels(bool on);
    static bool isReleasingChannels();
    // Releases the channels not read since they were computed (the run's thread).
    void releaseUnreadChannels();
    // While released channels are computed again: the stages change nothing else of the run.
    bool isRestoringChannels() const { return restoring; }
    // For the stage of a pass making `channels` when no later stage needs them:
    // `work`, which fills their lists and touches only those and the run's
    // frames, runs when one of them is first read (on that reader's thread;
    // another reader waits for it), else never. With releasing off it is
    // deferred to the pass like other work; outside a pass it runs at once.
    void computeWhenRead(const QList<VectorChannel*>& channels, std::function<void()> work);
    // The same for channels no later stage reads whose `work` reads lists of
    // the pass (it holds copies of them, so it is left only once its stage has
    // written them for good). It runs if one of them is read during the pass,
    // is shown, or the pass fails; otherwise the pass ends with them released,
    // never computed, and a read brings them back like any released channel.
    void computeIfReadInPass(const QList<VectorChannel*>& channels, std::function<void()> work);
    // Every kept channel counts as unread from now on (the statistics stage);
    // written and released ones stay as they are.
    void markChannelsUnread();
    // A user setting a stage reads: taken from the settings in a pass (and
    // kept), the kept value when released channels are computed again.
    QVariant passUserSetting(const QString& key, const QVariant& defaultValue) const;
    // The range (s) around the engine speed peak set by the last recalculation.
    QPair<double, double> getAutomaticDisplayRange() const { return automaticDisplayRange; }
    void setAutomaticDisplayRange(double start, double end) { automaticDisplayRange = {start, end}; }
    // The selected-time channel: time minus the stored selection start.
    void updateSelectedTime();
    // A setup change of the channel refreshes the run's statistics (until the next recalculation).
    void linkRunInfoStats(VectorChannel* channel);

    // ---- selection, statistics and preview -------------------------------------------
    // (start, end) in seconds from the start of the run.
    QPair<double, double> getSelection() const;
    // (first, last) sample indices of the selection, both inclusive.
    QPair<int, int> getSelectionIndexRange() const;
    void setSelection(const QPair<double, double>& selection);
    // kind 0 engine speed, 1 road speed (around the speed peak), 2 time.
    void selectRange(int kind, double from, double to);
    void updatePreviewData();
    void loadPreviewData();
    const QList<double>& getPreviewPower() const { return previewPower; }
    const QList<double>& getPreviewTorque() const { return previewTorque; }
    const QList<double>& getPreviewMaster() const { return previewMaster; }
    int getPreviewMasterKind() const { return previewMasterKind; }
    int getPeakPowerIndex() const { return peakPowerIndex; }
    int getPeakWheelPowerIndex() const { return peakWheelPowerIndex; }
    int getPeakTorqueIndex() const { return peakTorqueIndex; }
    bool hasLossModel() const;
    double getEngineSpeedRatioForPeak(double peakEngineSpeed);
    double getPeakEngineSpeedForRatio(double ratio);
    // The master channel kind chosen in the ANALYZE tab (installed there; 0 without it).
    static Hook<int()>& previewMasterKindHook();
    // 1 road speed, 2 time, any other engine speed.
    static int masterChannelIdOfKind(int kind);

    // ---- CSV export ------------------------------------------------------------------------
    // sampleSelection: 0 all samples, 1 the selection, 2 the markers; preset 0 none, 1 rarov.
    // 0 when written (also after "Abort"), -1 when nothing or not all could be written.
    int exportCsv(const QString& fileName, double samplingPeriod, int sampleSelection, bool visibleChannelsOnly,
                  bool addInfoHeader, int preset, bool removeIntermediateChannels, int numberPrecision);
    // The keys of the channels the ANALYZE tab's widgets show, in widget order (installed by the main window).
    static Hook<QStringList()>& shownChannelKeysHook();
    // The same of the widgets built now (builds none): what a pass keeps for them.
    static Hook<QStringList()>& displayedChannelKeysHook();

    // ---- recalculation machinery (src/runs/recalculation/ holds the stages) ------------
    QList<VectorChannel*> createVectorChannels(int family, int count, int sampleCount, VectorChannel* timeChannel,
                                               const QList<QString>* names = nullptr,
                                               const QList<int>* quantities = nullptr);
    void addResampledChannel(int channelId, const QList<double>& times, const QList<double>& values,
                             const QList<QString>* names = nullptr, const QList<int>* quantities = nullptr,
                             int mode = 1);
    QList<VectorChannel*> addResampledChannels(int channelId, const QList<double>& times,
                                               const QList<QList<double>>& values,
                                               const QList<QString>* names = nullptr,
                                               const QList<int>* quantities = nullptr, int mode = 1,
                                               const QList<quint8>* present = nullptr);
    int createTimeBase();
    void generateTimeVector(int frameKind, int n, QList<double>* out) const;
    void clearPassTimeVectors() const;
    void lowPassInParallel(int channelId, DynoSettingId dynoSettingId);
    int checkVectorCapacity() const;
    int decodeAmbientFrames();
    int decodeLoadCells();
    void decodeOutputFrames(int frameKind, int count, int channelId);
    void decodeSetpointFrames(int frameKind, int count, int channelId);
    int decodePidDetails();
    int decodeFrequencyInputs();
    // The decoded (times, values) of a frequency input before smoothing and filtering.
    // Released with the unread channels after a pass; the first read brings it back.
    const RunRawSeries_t& getFreqInputRawSeries(int input);
    bool areRawSeriesReleased() const { return rawSeriesReleased; }
    RunRawSeries_t& freqInputRawSeriesForWrite(int input);
    // Whether the frequency stage keeps the raw series: where nothing is released
    // and when they are brought back; not in a pass that releases (they would go
    // with it), nor while other released channels are computed again (the run
    // keeps its own).
    bool keepsRawSeries() const { return keepRawSeries; }
    // The frequency inputs' decoding and the load cells' filtering begun while
    // the frames were read (loadAllRunData), for the pass that follows; null
    // when nothing was. What the pass does not take goes at its end, or soon
    // after the read when no pass comes.
    std::shared_ptr<Recalculation::FrequencyPrefetch_t> takeFrequencyPrefetch();
    std::shared_ptr<Recalculation::LoadCellPrefetch_t> takeLoadCellPrefetch();

    // ---- markers -----------------------------------------------------------------------
    void addMarker(double time, const QString& channelKey);
    const QList<double>& getMarkerTimes() const { return markerTimes; }
    const QStringList& getMarkerChannels() const { return markerChannels; }

    // ---- the run's copies of the definition lists -----------------------------------------
    // The list built by the loader registered for the element name; null when
    // none is registered, the text could not be loaded or nothing is loaded.
    QObject* getDefinitionList(const QString& elementName) const;
    // The stored text of an element as read from "/files" (empty when absent).
    QString getDefinitionText(const QString& elementName) const;
    const QString& getMiscChannelsDescriptor() const { return miscChannelsDescriptor; }
    // Channel lists of families the run makes itself (recorded inputs, CAN, UDS):
    // replaces the family's list, or appends one channel to it; the run owns them.
    void setVectorChannelList(int family, const QList<VectorChannel*>& list);
    void appendVectorChannel(int family, VectorChannel* channel);
    // The CAN channels of the last pass by setup key, and its OBD engine speed channel.
    QMap<QString, QPointer<VectorChannel>>& canChannelsByKey() { return canChannelMap; }
    VectorChannel* getObdEngineSpeedChannel() const;
    void setObdEngineSpeedChannel(VectorChannel* channel);

signals:
    void signal_progress(float fraction);
    void signal_runInfoChanged(const QString& fileName, RunListFieldId fieldId, const QVariant& value);
    void signal_projectInfoChanged(const QString& fileName, ProjectListFieldId fieldId, const QVariant& value);
    void signal_vectorsChanged();
    void signal_updateMarkers();
    // Sent by the registry just before it deletes the run.
    void signal_aboutToClose(const QString& fileName);

public slots:
    void slot_updateModificationTime();
    int slot_recalculate();
    void slot_dynoSettingsEditorValueChanged();
    void slot_clearMarkers();
    // The run's statistics (peaks, distance, ambient at peak power) from its selection.
    void slot_updateRunInfoStats();

private:
    friend class RunDataTestAccess;
    friend class VectorChannel;

    // What of a pass at `rate` Hz over `samples` samples a frame kind begins
    // once it is read, for a dyno of `profile`.
    void prefetchFrameKind(int kind, const RunFileContents_t& contents, int rate, int samples,
                           const DeviceProfile& profile);
    void dropPrefetch();
    // A read of a channel not marked kept; waits while released values are computed again.
    void bringBackValues(const VectorChannel* channel);
    // A write into a channel: brought back first, and outside a pass never released.
    void noteWritten(const VectorChannel* channel);
    // Runs the stages beside the kept channels and gives the released ones their
    // values; or, `rawSeriesOnly`, the stages the frequency inputs need, for their raw series.
    bool restoreReleasedChannels(bool rawSeriesOnly = false);
    // The same on the run's thread, which a reader on another thread waits for.
    void restoreOnRunThread(bool rawSeriesOnly);
    // Runs a pending channel's work, once; its channels become unread.
    void produceValues(const std::shared_ptr<ChannelValueProducer_t>& producer);
    void leaveWork(const QList<VectorChannel*>& channels, std::function<void()> work, bool endsWithPass);
    // The pending work of `channels`, each once.
    QList<std::shared_ptr<ChannelValueProducer_t>> pendingWorkOf(const QList<VectorChannel*>& channels);
    // The channels still waiting for `producer` wait no more: their state becomes `state`.
    void endWork(const std::shared_ptr<ChannelValueProducer_t>& producer, int state);
    // The end of a pass: work left until then runs where a shown channel or a
    // failed pass needs it; the rest is dropped and its channels released.
    void settlePassWork(bool passSucceeded);
    // The keys of the channels the widgets standing now show.
    static QStringList displayedChannelKeys();
    // The end of a successful pass: keeps what was read and what is shown, releases the rest.
    void releaseAfterPass();
    // Every channel of the registry and the time base, each once.
    QList<VectorChannel*> allChannelObjects() const;
    static QList<VectorChannel*> distinctChannels(const QMap<int, QList<VectorChannel*>>& registry,
                                                  VectorChannel* time);

    // Tells the user once that the run file cannot be written; quiet again
    // after the next successful write.
    void reportWriteResult(int status, const QString& what);
    // The settings-map key of an instance; empty without a settings schema.
    static QString dynoSettingKey(DynoSettingId id, int instance);
    // The setting instance of a roller; -1 when the roller has none.
    int rollerInstance(int roller) const;
    void setupDynoSettingEditorRows(QFormLayout* layout, DynoSettingId id);

    QTimer* recalculationTimer = nullptr;
    QTimer* modificationTimer = nullptr;
    RunFile* runFile = nullptr;
    QList<QVariant> projectInfo;
    QList<QVariant> runInfo;
    DeviceProfile runDeviceProfile;
    // Element name -> the run's list of it (owned), and the raw texts.
    QMap<QString, QObject*> definitionLists;
    QMap<QString, QString> definitionTexts;
    QString miscChannelsDescriptor;
    // The path, held by the run file (which lives as long as the run).
    const QString& fileName;
    QMap<QString, QVariant> dynoSettings;
    RunFrames frames;
    QMap<int, QList<VectorChannel*>> channelRegistry;
    VectorChannel* timeChannel = nullptr;
    int sampleCount = 0;
    QList<double> markerTimes;
    QStringList markerChannels;
    bool runInfoLoaded = false;
    bool projectInfoLoaded = false;
    bool dynoSettingsLoaded = false;
    bool allDataLoaded = false;
    bool channelsComputed = false;
    bool oldRollerNumbering = true;
    bool writeErrorShown = false;
    QList<QMetaObject::Connection> connections;
    // Recalculation pass state: nested requests are deferred, never run inside a pass.
    bool recalculating = false;
    bool recalculationDeferred = false;
    bool deferredLossModel = false;
    int passSampleRate = 0;
    // recalculate() runs (the CSV export also sets `recalculating` to hold one off).
    bool passRunning = false;
    bool restoring = false;
    bool restoreFailureShown = false;
    QMutex valueStateMutex;
    QTimer* releaseTimer = nullptr;
    mutable QMap<QString, QVariant> passUserSettings;
    // The pass's frame time vectors by (frequency, count): kinds at one rate share one list.
    mutable QMutex passTimeVectorsMutex;
    mutable QMap<QPair<int, int>, QList<double>> passTimeVectors;
    QPair<double, double> automaticDisplayRange{0.0, 0.0};
    QMap<QString, QPointer<VectorChannel>> canChannelMap;
    QPointer<VectorChannel> obdEngineSpeedChannel;
    RunRawSeries_t freqInputRaw[6];
    // The raw series were released after the pass (only a tool reads them).
    bool rawSeriesReleased = false;
    bool keepRawSeries = true;
    std::shared_ptr<Recalculation::FrequencyPrefetch_t> frequencyPrefetch;
    std::shared_ptr<Recalculation::LoadCellPrefetch_t> loadCellPrefetch;
    QList<double> previewPower;
    QList<double> previewTorque;
    QList<double> previewMaster;
    int previewMasterKind = 0;
    int peakPowerIndex = 0;
    int peakWheelPowerIndex = 0;
    int peakTorqueIndex = 0;
};
