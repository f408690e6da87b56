#pragma once
// The SETTINGS tab: west tabs with the settings pages of several subsystems, the
// general settings ("Misc") and "About". Builds the one DynoSettings registry,
// whose page groups are added later and kept hidden. The general settings are
// bound to the settings store; readers elsewhere use the widget pointers below.

#include "app/access/ACMTabWidget.h"
#include "lib/Hook.h"

#include <QList>

class DelayedSpinBox;
class DynoSettings;
class PowerCorrectionSetup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QuantityComboBox;
class UnitComboBox;
class WatermarkWidget;

class Settings : public ACMTabWidget
{
    Q_OBJECT
public:
    // With `pagesLater`, the Watermark, Misc and About pages are placeholders until
    // buildLaterPages() or the tab's first showing (the main window's first screen
    // needs none of them). Their readers fall back to the stored values meanwhile.
    explicit Settings(QWidget* parent = nullptr, bool pagesLater = false);

    // Builds the pages the constructor left for later, in their places; once.
    void buildLaterPages();
    bool hasLaterPages() const { return laterPagesBuilt; }

    DynoSettings* getDynoSettings() const { return registry; }

    // The pages of later subsystems, put in place of their placeholders (same
    // position, label and access key). A null page keeps the placeholder.
    void setPages(QWidget* projectSettings, QWidget* reportEditor, QWidget* onlineServices);

    // The file names offered as UI languages, as codes: "en" first, then the
    // catalogues of the user's and the built-in translation folders.
    static QStringList languageCodes(const QStringList& fileNames);

    // Called by every output tile when it refreshes; nothing to configure in this edition.
    static void outputSetupHook(QWidget* nameLabel, QCheckBox* inUse, QCheckBox* protection, const QString& keyPrefix);
    // Whoever places the tiles' setup controls on a page installs it; empty in this edition.
    using OutputSetupPlacement
        = Hook<void(QWidget* nameLabel, QCheckBox* inUse, QCheckBox* protection, const QString& keyPrefix)>;
    static OutputSetupPlacement& outputSetupPlacement();

    PowerCorrectionSetup* powerCorrectionSetup = nullptr;
    WatermarkWidget* watermarkWidget = nullptr;
    QWidget* projectSettings = nullptr;
    QWidget* reportEditor = nullptr;
    QWidget* onlineServices = nullptr;

    QCheckBox* checkBox_settings_alwaysStartInProjectsTab = nullptr;
    QCheckBox* checkBox_settings_activateLastProject = nullptr;
    QCheckBox* checkBox_settings_updateDTLossFactorOnGearboxChange = nullptr;
    QCheckBox* checkBox_settings_updateEngineInertiaOnDisplacementChange = nullptr;
    QCheckBox* checkBox_settings_selectLastRunInAnalyze = nullptr;
    QCheckBox* checkBox_settings_automaticallyExportRunDataToCSV = nullptr;
    QWidget* csvExportWidget = nullptr;
    QCheckBox* checkBox_calculateLossModelOnRunLoad = nullptr;
    QCheckBox* checkBox_automaticallyAcceptLossModel = nullptr;
    QDoubleSpinBox* spinBox_lossStageFinderStartThreshold = nullptr;
    QComboBox* comboBox_settings_defaultDisplayRangeSelectionMode = nullptr;
    QComboBox* comboBox_settings_trackingLineMode = nullptr;
    DelayedSpinBox* spinBox_settings_resampleFrequency = nullptr;
    QSpinBox* spinBox_settings_autoRemoveAnalyzeRunsCount = nullptr;
    QSpinBox* spinBox_analyzeGraphValueFontSize = nullptr;
    QSpinBox* spinBox_analyzeRunTableContentFontSize = nullptr;
    QCheckBox* checkBox_analyzeTableTrackingLineHeaderNames = nullptr;
    QuantityComboBox* quantityComboBox = nullptr;
    UnitComboBox* unitComboBox = nullptr;
    QPushButton* pushButton_settings_updateUnits = nullptr;
    QComboBox* comboBox_settings_language = nullptr;
    QCheckBox* checkBox_settings_darkMode = nullptr;
    QSpinBox* spinBox_settings_autorangePadding = nullptr;
    QPlainTextEdit* plainTextEdit_settings_about = nullptr;

public slots:
    void slot_tabChanged(int index);
    void slot_updateFanConfiguration(int state);
    void slot_updateAutostartConfiguration(int state);
    void slot_updateUnits();
    void slot_fixColors(int state);
    void slot_enableManufacturerLock();
    void slot_unlock();

protected:
    // The dyno pages are declared when the tab is first shown, if no reader needed them earlier.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildMiscPage();
    QWidget* buildAboutPage();
    QCheckBox* addCheckBox(QFormLayout* form, const QString& objectName, bool checked, const QString& label);
    void replacePage(int index, QWidget* page);

    DynoSettings* registry = nullptr;
    QWidget* watermarkPlaceholder = nullptr;
    QWidget* miscPlaceholder = nullptr;
    QWidget* aboutPlaceholder = nullptr;
    bool laterPagesBuilt = false;
    QFormLayout* miscForm = nullptr;
    QList<QWidget*> lockableWidgets; // none in this edition
};
