#pragma once
// The single registry of the dyno's machine configuration: every dyno setting by id
// and instance, with its editor bound to the settings store, laid out on page groups
// inside the SETTINGS tab widget, and the reactions between settings.

#include "app/access/ACMTabWidget.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettingWidgetType.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <limits>

class QLabel;
class QPlainTextEdit;
class QWidget;

class DynoSettings;
// The process-wide registry, set by its constructor; null before.
extern DynoSettings* dynoSettings;

// Timer tick in seconds of a frequency input's cycle measurement range 0..3; NaN beyond.
double getFreqInputTickPeriod(uint8_t range);

// The label a form layout shows for the editor, or null.
QLabel* formLabelOf(QWidget* editor);

class DynoSettings : public QObject
{
    Q_OBJECT
public:
    explicit DynoSettings(ACMTabWidget* settingsTabs);
    ~DynoSettings() override;

    static constexpr double NoMinimum = -std::numeric_limits<double>::infinity();
    static constexpr double NoMaximum = std::numeric_limits<double>::infinity();

    // ---- registry and storage -------------------------------------------------
    void addSetting(DynoSettingId id, const QString& keyPattern, const QString& labelPattern,
                    const QString& toolTipPattern, int instanceCount, DynoSettingWidgetType widgetType,
                    const QVariant& defaultValue = QVariant(), double minimum = NoMinimum, double maximum = NoMaximum,
                    int quantity = 0, bool hidden = false, bool unbound = false);
    // Fatal for an id not declared yet; null for an instance beyond the count.
    DynoSetting* getSetting(DynoSettingId id, int instance);
    // NaN for an instance that does not exist.
    double getSettingValue(DynoSettingId id, int instance);
    QString getValueText(const QString& key, const QVariant& value) const;
    bool updateSlipEstimationFlag();
    // Connects every instance's combo box to slot(index, instance) and calls it once with the current index.
    void connectComboSlot(DynoSettingId id, void (DynoSettings::*slot)(int, int));

    bool isInitialized() const { return initialized; }
    // Steps 2 and 3 of the pass: the channel registry and the alarm gates of its setups.
    // Once; the pass calls it too.
    void initChannels();
    // Runs the declaration pass unless it ran or is running. Start-up leaves the
    // pass to the first reader (the SETTINGS tab, a run file, a project's dyno type)
    // or to the idle time after the window is shown.
    void declareIfNeeded();
    bool isDeclared(DynoSettingId id) const;
    int instanceCount(DynoSettingId id) const;
    const QStringList& getOptionList(DynoSettingId id) const;
    QList<QPlainTextEdit*> getNotesEditors(const QString& groupKey) const { return notesEditors.value(groupKey); }
    ACMTabWidget* getSettingsTabs() const { return settingsTabs; }
    bool getSlipEstimationFlag() const { return slipEstimationFlag; }

    // ---- page groups ----------------------------------------------------------
    void addGroup(const QString& title, const QString& groupKey, int pageCount, int maxInstanceCount,
                  QLabel* helpLabel = nullptr);
    void addSinglePageGroup(const QString& title, const QString& key);
    void addSectionTitle(const QString& title);
    void setSettingVisible(DynoSettingId id, bool visible, int instance);

    // ---- sensor characteristics and presets -----------------------------------
    void setupAnalogInputCharacteristics(ChannelId family, DynoSettingId nameId, DynoSettingId quantityId,
                                         DynoSettingId characteristicId, int count, double lowestInputVoltage);
    void setupFrequencyInputCharacteristics(int count);
    void exportAnalogInputPreset(int n);
    void exportHpAnalogInputPreset(int n);
    void importAnalogInputPreset(const QString& text, int n);
    void importHpAnalogInputPreset(const QString& text, int n);
    // Writes the values of a run file's settings (key -> value) into the matching
    // instances; refused with a message while a protected page is locked. True when applied.
    bool copySettingsFromRun(const QMap<QString, QVariant>& runSettings);

    // ---- reactions ------------------------------------------------------------
    double getWheelRadius(int roller);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_initChannelsAndSettings();

    void slot_dynoTypeChanged(int index, int channel);
    void slot_pwmModeChanged(int index, int channel);
    void slot_pwmSourceChanged(int index, int channel);
    void slot_lsSourceChanged(int index, int channel);
    void slot_hsSourceChanged(int index, int channel);
    void slot_aoutSourceChanged(int index, int channel);
    void slot_stepperSourceChanged(int index, int channel);
    void slot_torquePidSubtrahendSourceChanged(int index, int channel);
    void slot_analogPidSpSourceChanged(int index, int channel);
    void slot_freqInputSensorChanged(int index, int freqInput);
    void slot_freqInputModeChanged(int index, int freqInput);
    void slot_pidSyncChChanged(int index, int pid);
    void slot_accPIDSyncChChanged(int index, int pid);
    void slot_torquePIDSyncChChanged(int index, int pid);
    void slot_freqInputVP(int index, int channel);
    void slot_ainInputVP(int index, int channel);
    void slot_hpainInputVP(int index, int channel);
    // No reaction in this edition.
    void slot_hpAinInputModeChanged(int index, int channel);
    void slot_supportRollerChanged(int index, int roller);
    void slot_torquePidSpSourceChanged(int index, int channel);
    void slot_setupLabelsChanged();

signals:
    void signal_settingsReady();
    void signal_resetFreqInputProxy(int freqId);

private:
    // Constructor tables (option lists and controller offsets).
    void fillOptionLists();
    void fillControllerOffsets();

    // Declaration pass: page-less settings, general, CAN interfaces, setups, rollers.
    void fillOptionFilter(int deviceCode);
    void declarePagelessSettings();
    void declareCanInterfacePage();
    void declareGeneralPage();
    void declareSetupsPage();
    void declareRollerPage();
    void connectReactions();
    void adjustRoller(int roller);
    void adjustReducedModelRoller();

    // Input pages.
    void declareFrequencyInputPage();
    void declareLoadCellSetupPage();
    void declareLoadCellCalibrationPage();
    void declareAnalogInputPage();
    void declareHpAnalogInputPage();
    void declareAudioInputPage();
    void adjustFrequencyInputPage();
    void adjustLoadCellSetup(int loadCell);
    void adjustEngineNoiseCharacteristics();
    void adjustAnalogInputRatiometric();

    // Controller pages.
    void declareTorqueControlPage();
    void declareSpeedControlPage();
    void declareAccelerationControlPage();
    void declareAnalogInControlPage();
    void adjustRollerControllers(int roller);
    void adjustTorqueControllerLoadCell(int loadCell);
    void adjustSpeedCorrectionCharacteristics();
    void adjustReducedModelControllers();
    void adjustTorqueSubtrahendCode4();

    // Output pages.
    void declareStepperMotorPage();
    void declarePwmPage();
    void declareAnalogOutputPage();
    void adjustHighSideOutputs();

    // Helpers of the reactions and the presets.
    void showRows(const QList<DynoSettingId>& ids, int instance, bool visible);
    void resetChannels(ChannelId family, int instance);
    void writeAnalogInputPreset(int n, bool highPrecision);
    void readAnalogInputPreset(const QString& text, int n, bool highPrecision);

    ACMTabWidget* settingsTabs = nullptr;
    bool initialized = false;
    bool declaring = false;
    bool channelsInitialised = false;
    QHash<DynoSettingId, QStringList> optionLists;
    QHash<DynoSettingId, QList<int>> optionFilter;
    QHash<DynoSettingId, int> controllerOffsets;
    QHash<QString, QList<QPlainTextEdit*>> notesEditors;
    QMap<int, QString> sectionTitles;
    QList<int> pendingIds;
    QList<QList<DynoSetting*>> settings;
    // Ids declared so far, by id; also those declared with no instance.
    QList<bool> declaredIds;
    bool slipEstimationFlag = false;

    // Counts of the device profile, read once by the declaration pass.
    int rollerCount = 0;
    int loadCellCount = 0;
    int frequencyInputCount = 0;
    int analogInputCount = 0;
    int analogInControllerCount = 0;
    int pwmOutputCount = 0;
    int canInterfaceCount = 0;
    int analogOutputCount = 0;
    int hpAnalogInputCount = 0;
    int controllerGeneration = 0;
    bool reducedModel = false;
    int deviceCode = 0;

    friend class DynoSettingsTestAccess;
};
