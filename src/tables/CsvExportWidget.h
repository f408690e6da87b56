#pragma once
// The options of a run's CSV export: preset, samples, channels, information
// header, resampling period and number precision. Every editor keeps its value
// in the settings store under "UserSetting/" + group + "/" + option, so each
// owner (the export dialog, the SETTINGS tab's automatic export) remembers its
// own choices.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;
class SpinBoxWithUnit;

// Combo index of the preset.
enum CsvExportPreset {
    CsvExportPresetNone = 0,
    CsvExportPresetRarov = 1
};
// Combo index of the samples to export.
enum CsvSampleSelection {
    CsvSampleSelectionAll = 0,
    CsvSampleSelectionSelection = 1,
    CsvSampleSelectionMarkers = 2
};

class CsvExportWidget : public QWidget
{
    Q_OBJECT
public:
    CsvExportWidget(QWidget* parent, const QString& group);

    QString settingsGroup() const { return group; }

    int preset() const;
    int sampleSelection() const;
    // Seconds.
    double samplingPeriod() const;
    int numberPrecision() const;
    bool visibleChannelsOnly() const;
    bool removeIntermediateChannels() const;
    bool addInfoHeader() const;

    QComboBox* presetComboBox = nullptr;
    QComboBox* sampleSelectionComboBox = nullptr;
    SpinBoxWithUnit* samplingPeriodSpinBox = nullptr;
    QSpinBox* numberPrecisionSpinBox = nullptr;
    QCheckBox* visibleChannelsOnlyCheckBox = nullptr;
    QCheckBox* removeIntermediateChannelsCheckBox = nullptr;
    QCheckBox* addInfoHeaderCheckBox = nullptr;

private:
    QString group;
};
