/*
 * Assembles the SETTINGS tabs, binds their inputs to the settings store and passes unit, colour
 * and lock changes on to channels, setups and widgets. The constructor adds the power correction
 * page and empty placeholders for the others, which fixes the tab order; buildLaterPages and
 * setPages swap real pages in through replacePage. With pagesLater set, the first showEvent
 * triggers buildLaterPages. Inputs of the Misc page get their limits, default and name first and
 * are bound afterwards. Whether a handler is connected before or after the binding decides if
 * restoring a stored value triggers it.
 */
#include "dyno/Settings.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/DynoSettings.h"
#include "dyno/PowerCorrectionSetup.h"
#include "dyno/SettingsHooks.h"
#include "dyno/WatermarkWidget.h"
#include "dyno/WestTabBar.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"
#include "widgets/numbers/DelayedSpinBox.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>

namespace {

// The new group is the parent of the returned form. addCheckBox relies on that when it takes
// form->parentWidget() as the parent of its box.
QFormLayout* settingsGroupForm(QFormLayout* pageForm, QWidget* parent, const QString& title)
{
    auto* group = new QGroupBox(title, parent);
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pageForm->addRow(group);
    return form;
}

// The range must come before the value: a new QSpinBox spans 0 to 99, so a default of 500 set
// first would be cut to 99. Callers bind the box only after this, so that the default does not
// overwrite a restored value. The pointer passed in is returned, which lets a caller create the
// box within the call.
QSpinBox* settingsSpinBox(QSpinBox* spinBox, const QString& objectName, int minimum, int maximum, int value)
{
    spinBox->setRange(minimum, maximum);
    spinBox->setValue(value);
    spinBox->setObjectName(objectName);
    installMouseWheelGuard(spinBox);
    return spinBox;
}

QString readAboutText()
{
    // A page of text; far more would hold the SETTINGS pages back.
    constexpr qint64 aboutTextSizeCap = qint64(1) << 20;
    const QString userFile = MySettings::instance().settingsDir.filePath(QStringLiteral("about.txt"));
    QByteArray content;
    QString error;
    // The user's about.txt takes precedence as soon as it exists. If reading it fails, the error
    // is shown and the page stays empty; the built-in text is not tried as a second choice. The
    // cap is 1 << 20 = 1048576 bytes.
    if (!RegularFile::read(QFileInfo::exists(userFile) ? userFile : QStringLiteral(":/resources/about.txt"), &content,
                           &error, aboutTextSizeCap)) {
        qDebug().noquote() << "QString readAboutText()" << error;
        showError(error);
        return QString();
    }
    return QString::fromUtf8(content);
}

} // namespace

Settings::Settings(QWidget* parent, bool pagesLater)
    : ACMTabWidget(parent)
{
    // QTabWidget needs its tab bar replaced before the first tab is added.
    setTabBar(new WestTabBar(this)); // gives the bar its CustomWestTabStyle
    setTabPosition(QTabWidget::West);
    tabBar()->setFont(QApplication::font());
    connect(this, &QTabWidget::currentChanged, this, &Settings::slot_tabChanged);

    // Pages of later subsystems arrive through setPages; until then empty ones hold their places.
    projectSettings = new QWidget(this);
    addTab(projectSettings, tr("Project"));

    // Only created here; showEvent asks it to declare its settings.
    registry = new DynoSettings(this);

    powerCorrectionSetup = new PowerCorrectionSetup(this);
    addTab(powerCorrectionSetup, tr("Power correction"));
    watermarkPlaceholder = new QWidget(this);
    // The key given here outlives the placeholder, because replacePage copies it to the real page.
    addProtectedTab(watermarkPlaceholder, tr("Watermark"), QStringLiteral("settings_watermark"));
    reportEditor = new QWidget(this);
    addProtectedTab(reportEditor, tr("Report editor"), QStringLiteral("settings_reportEditor"));
    onlineServices = new QWidget(this);
    addTab(onlineServices, tr("Online services"));
    miscPlaceholder = new QWidget(this);
    addProtectedTab(miscPlaceholder, tr("Misc"), QStringLiteral("settings_misc"));
    aboutPlaceholder = new QWidget(this);
    addTab(aboutPlaceholder, tr("About"));
    // Otherwise the watermark, misc and about placeholders stay until the first showEvent.
    if (!pagesLater)
        buildLaterPages();

    setObjectName(QStringLiteral("tabWidget_settings"));
    connect(&accessControlManager, &AccessControlManager::signal_manufacturerModeEnabled, this,
            &Settings::slot_enableManufacturerLock);
    connect(&accessControlManager, &AccessControlManager::signal_unlock, this, &Settings::slot_unlock);
}

// Does its work once. The flag is set before a page is built, so a nested or later call returns at
// once and showEvent can call this at every show. replacePage deletes the placeholders, which is
// why their pointers are cleared at the end.
void Settings::buildLaterPages()
{
    if (laterPagesBuilt)
        return;
    laterPagesBuilt = true;
    watermarkWidget = new WatermarkWidget(this);
    // The index is looked up by widget for each page, so the code does not depend on fixed tab
    // numbers.
    replacePage(indexOf(watermarkPlaceholder), watermarkWidget);
    replacePage(indexOf(miscPlaceholder), buildMiscPage());
    replacePage(indexOf(aboutPlaceholder), buildAboutPage());
    watermarkPlaceholder = miscPlaceholder = aboutPlaceholder = nullptr;
}

// Leaves the box unbound. The caller binds it and can thus connect handlers before or after the
// stored state comes back.
QCheckBox* Settings::addCheckBox(QFormLayout* form, const QString& objectName, bool checked, const QString& label)
{
    auto* checkBox = new QCheckBox(form->parentWidget());
    checkBox->setObjectName(objectName);
    checkBox->setChecked(checked);
    form->addRow(label, checkBox);
    return checkBox;
}

// Returns the scroll area around the page, which becomes the tab's widget. The variable form is
// reused for each group, so a row lands in the group opened last; rows meant for the page itself
// go to miscForm. New inputs should keep the sequence of default, object name, then binding.
QWidget* Settings::buildMiscPage()
{
    MySettings& settings = MySettings::instance();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    miscForm = new QFormLayout(page);
    miscForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scroll->setWidget(page);

    // WORKFLOW
    QFormLayout* form = settingsGroupForm(miscForm, page, tr("WORKFLOW"));
    checkBox_settings_alwaysStartInProjectsTab = addCheckBox(
        form, QStringLiteral("checkBox_settings_alwaysStartInProjectsTab"), false, tr("Always start in PROJECTS tab"));
    checkBox_settings_activateLastProject = addCheckBox(form, QStringLiteral("checkBox_settings_activateLastProject"),
                                                        true, tr("Activate last project on application start"));
    checkBox_settings_updateDTLossFactorOnGearboxChange
        = addCheckBox(form, QStringLiteral("checkBox_settings_updateDTLossFactorOnGearboxChange"), true,
                      tr("Update project DT Loss Factor on gearbox change"));
    checkBox_settings_updateEngineInertiaOnDisplacementChange
        = addCheckBox(form, QStringLiteral("checkBox_settings_updateEngineInertiaOnDisplacementChange"), true,
                      tr("Update project Engine Inertia on engine info change"));
    checkBox_settings_selectLastRunInAnalyze
        = addCheckBox(form, QStringLiteral("checkBox_settings_selectLastRunInAnalyze"), false,
                      tr("Automatically select last run loaded to ANALYZE"));
    for (QCheckBox* box :
         {checkBox_settings_alwaysStartInProjectsTab, checkBox_settings_activateLastProject,
          checkBox_settings_updateDTLossFactorOnGearboxChange,
          checkBox_settings_updateEngineInertiaOnDisplacementChange, checkBox_settings_selectLastRunInAnalyze})
        settings.bindCheckBox(box);

    // CSV Export
    form = settingsGroupForm(miscForm, page, tr("CSV Export"));
    checkBox_settings_automaticallyExportRunDataToCSV
        = addCheckBox(form, QStringLiteral("checkBox_settings_automaticallyExportRunDataToCSV"), false,
                      tr("Automatically export run data to CSV"));
    checkBox_settings_automaticallyExportRunDataToCSV->setToolTip(tr("Files are saved in ") + QDir::homePath()
                                                                  + QStringLiteral("/.varnix/runs"));
    csvExportWidget = SettingsHooks::hooks().csvExportWidget(page, QStringLiteral("autoCsvExport"));
    // The hook may return no widget. An empty one then takes its place, so that the row and the
    // connection below have something to work on.
    if (!csvExportWidget)
        csvExportWidget = new QWidget(page);
    form->addRow(csvExportWidget);
    // Connected before the binding so the restored state shows or hides the options.
    QWidget* csvOptions = csvExportWidget;
    // csvOptions is also the context object, so the connection ends with that widget and the
    // lambda cannot run on a deleted one.
    connect(checkBox_settings_automaticallyExportRunDataToCSV, &QCheckBox::stateChanged, csvOptions,
            [csvOptions](int state) { csvOptions->setVisible(state != Qt::Unchecked); });
    settings.bindCheckBox(checkBox_settings_automaticallyExportRunDataToCSV);

    // COASTDOWN LOSS CALCULATION
    form = settingsGroupForm(miscForm, page, tr("COASTDOWN LOSS CALCULATION"));
    checkBox_calculateLossModelOnRunLoad = addCheckBox(form, QStringLiteral("checkBox_calculateLossModelOnRunLoad"),
                                                       true, tr("Calculate Loss Model on run load to ANALYZE"));
    settings.bindCheckBox(checkBox_calculateLossModelOnRunLoad);
    checkBox_automaticallyAcceptLossModel = addCheckBox(form, QStringLiteral("checkBox_automaticallyAcceptLossModel"),
                                                        true, tr("Automatically accept Loss Model"));
    settings.bindCheckBox(checkBox_automaticallyAcceptLossModel);
    spinBox_lossStageFinderStartThreshold = new QDoubleSpinBox(page);
    spinBox_lossStageFinderStartThreshold->setDecimals(2);
    spinBox_lossStageFinderStartThreshold->setSingleStep(0.01);
    // With the default of 0.7, a run that peaks at 100 km/h has its loss stage start at 70 km/h.
    spinBox_lossStageFinderStartThreshold->setRange(0.2, 0.9);
    spinBox_lossStageFinderStartThreshold->setValue(0.7);
    spinBox_lossStageFinderStartThreshold->setObjectName(QStringLiteral("spinBox_lossStageFinderStartThreshold"));
    spinBox_lossStageFinderStartThreshold->setToolTip(tr("Loss stage will start from this fraction of peak run speed"));
    installMouseWheelGuard(spinBox_lossStageFinderStartThreshold);
    form->addRow(tr("Automatic loss stage start threshold"), spinBox_lossStageFinderStartThreshold);
    settings.bindDoubleSpinBox(spinBox_lossStageFinderStartThreshold);

    // ANALYZE
    form = settingsGroupForm(miscForm, page, tr("ANALYZE"));
    comboBox_settings_defaultDisplayRangeSelectionMode = new QComboBox(page);
    QStringList rangeModes = settings.enumerationTexts.value(MySettings::EnumDisplayRangeModes);
    // Used when the settings object has no texts for this enumeration. The choice is kept as an
    // index, so the entries must stay in this order.
    if (rangeModes.isEmpty())
        rangeModes
            = {tr("Top speed to local minimum backward"), tr("Top speed to local minimum forward"), tr("Whole run")};
    comboBox_settings_defaultDisplayRangeSelectionMode->addItems(rangeModes);
    comboBox_settings_defaultDisplayRangeSelectionMode->setObjectName(
        QStringLiteral("comboBox_settings_defaultDisplayRangeSelectionMode"));
    installMouseWheelGuard(comboBox_settings_defaultDisplayRangeSelectionMode);
    form->addRow(tr("Automatic display range selection mode"), comboBox_settings_defaultDisplayRangeSelectionMode);
    settings.bindComboBox(comboBox_settings_defaultDisplayRangeSelectionMode);

    comboBox_settings_trackingLineMode = new QComboBox(page);
    // The choice is kept as an index, so a new entry belongs at the end. One inserted at the front
    // would turn a stored 2 from "all" into "left and right".
    comboBox_settings_trackingLineMode->addItems({tr("one"), tr("left and right"), tr("all"), tr("single run")});
    comboBox_settings_trackingLineMode->setObjectName(QStringLiteral("comboBox_settings_trackingLineMode"));
    installMouseWheelGuard(comboBox_settings_trackingLineMode);
    form->addRow(tr("Tracking line value display"), comboBox_settings_trackingLineMode);
    settings.bindComboBox(comboBox_settings_trackingLineMode);

    // Created outside the helper because it has to be a DelayedSpinBox; the helper sets it up
    // through its QSpinBox base.
    spinBox_settings_resampleFrequency = new DelayedSpinBox(page);
    settingsSpinBox(spinBox_settings_resampleFrequency, QStringLiteral("spinBox_settings_resampleFrequency"), 1, 1000,
                    500);
    spinBox_settings_resampleFrequency->setToolTip(
        tr("Sample count per second, at which data is processed and shown in ANALYZE tab") + QLatin1Char('\n')
        + tr("1000Hz will give the best result accuracy. But it will also process longest and use a lot of memory.")
        + QLatin1Char('\n')
        + tr("Lower values will reduce memory usage and increase processing speed allowing to work efficiently with "
             "multi-hour tests."));
    form->addRow(tr("Analyze sampling frequency [Hz]"), spinBox_settings_resampleFrequency);
    settings.bindSpinBox(spinBox_settings_resampleFrequency);

    spinBox_settings_autoRemoveAnalyzeRunsCount = settingsSpinBox(
        new QSpinBox(page), QStringLiteral("spinBox_settings_autoRemoveAnalyzeRunsCount"), 1, 1000, 100);
    spinBox_settings_autoRemoveAnalyzeRunsCount->setToolTip(
        tr("Loading more runs than this limit will automatically remove previous runs."));
    form->addRow(tr("ANALYZE run count limit"), spinBox_settings_autoRemoveAnalyzeRunsCount);
    settings.bindSpinBox(spinBox_settings_autoRemoveAnalyzeRunsCount);

    spinBox_analyzeGraphValueFontSize = settingsSpinBox(
        new QSpinBox(page), QStringLiteral("spinBox_analyzeGraphValueFontSize"), 6, 40, AppFonts::basePointSize);
    form->addRow(tr("Graph value font size"), spinBox_analyzeGraphValueFontSize);
    settings.bindSpinBox(spinBox_analyzeGraphValueFontSize);

    spinBox_analyzeRunTableContentFontSize = settingsSpinBox(
        new QSpinBox(page), QStringLiteral("spinBox_analyzeRunTableContentFontSize"), 6, 40, AppFonts::basePointSize);
    form->addRow(tr("ANALYZE run table value font size"), spinBox_analyzeRunTableContentFontSize);
    settings.bindSpinBox(spinBox_analyzeRunTableContentFontSize);

    checkBox_analyzeTableTrackingLineHeaderNames
        = addCheckBox(form, QStringLiteral("checkBox_analyzeTableTrackingLineHeaderNames"), false,
                      tr("Show channel names in table header over tracking values"));
    settings.bindCheckBox(checkBox_analyzeTableTrackingLineHeaderNames);
    // After the binding: restoring the stored state resets nothing.
    connect(checkBox_analyzeTableTrackingLineHeaderNames, &QCheckBox::stateChanged, this, [](int state) {
        // Only switching the names off resets the markers; switching them on leaves them alone.
        if (state == Qt::Unchecked)
            SettingsHooks::hooks().resetAxisMarkers();
    });

    // UNITS (not stored)
    form = settingsGroupForm(miscForm, page, tr("UNITS"));
    auto* unitsRow = new QWidget(page);
    auto* unitsLayout = new QHBoxLayout(unitsRow);
    unitsLayout->setContentsMargins(0, 0, 0, 0);
    quantityComboBox = new QuantityComboBox(unitsRow);
    installMouseWheelGuard(quantityComboBox);
    unitComboBox = new UnitComboBox(unitsRow);
    installMouseWheelGuard(unitComboBox);
    connect(quantityComboBox, &QuantityComboBox::signal_quantityChanged, unitComboBox, &UnitComboBox::slot_setQuantity);
    // The connection reports later changes only, so the quantity shown at the start is passed on
    // once by hand. Without this the two boxes could disagree until the user picks another
    // quantity.
    unitComboBox->slot_setQuantity(quantityComboBox->quantity());
    pushButton_settings_updateUnits = new QPushButton(tr("Update unit for selected quantity"), unitsRow);
    pushButton_settings_updateUnits->setToolTip(
        tr("This updates units for:") + QLatin1Char('\n') + tr("-Run channels and modules") + QLatin1Char('\n')
        + tr("-Analyze channels") + QLatin1Char('\n') + tr("-Project parameters") + QLatin1Char('\n')
        + tr("-Run parameters"));
    // Choosing a quantity or unit changes nothing by itself; the click applies the pair.
    connect(pushButton_settings_updateUnits, &QPushButton::clicked, this, &Settings::slot_updateUnits);
    unitsLayout->addWidget(quantityComboBox);
    unitsLayout->addWidget(unitComboBox);
    unitsLayout->addWidget(pushButton_settings_updateUnits);
    form->addRow(unitsRow);

    // Rows directly on the page.
    comboBox_settings_language = new QComboBox(page);
    // Catalogues from the directory and from the built-in resources go into one list;
    // languageCodes drops names that occur in both.
    QStringList catalogues = settings.translationsDir.entryList(QDir::Files);
    catalogues += QDir(QStringLiteral(":/translations/")).entryList(QDir::Files);
    comboBox_settings_language->addItems(languageCodes(catalogues));
    comboBox_settings_language->setObjectName(QStringLiteral("comboBox_settings_language"));
    installMouseWheelGuard(comboBox_settings_language);
    // Bound by text, not by index, because the list depends on the catalogues found: after a file
    // is added, the same index could mean another language.
    settings.bindComboBoxText(comboBox_settings_language);
    miscForm->addRow(tr("UI language (restart required)"), comboBox_settings_language);

    checkBox_settings_darkMode = addCheckBox(miscForm, QStringLiteral("checkBox_settings_darkMode"), false,
                                             tr("Dark mode (restart required)"));
    // Bound first: restoring the stored state rebuilds no palette and asks nothing.
    settings.bindCheckBox(checkBox_settings_darkMode);
    // In dev mode the palette is rebuilt before the question appears, because Qt calls slots in
    // the order of their connection and slot_fixColors is connected second.
    if (DynoApplication::devMode)
        connect(
            checkBox_settings_darkMode, &QCheckBox::stateChanged, this,
            [](int state) { AppColors::init(state != Qt::Unchecked); }, Qt::DirectConnection);
    connect(checkBox_settings_darkMode, &QCheckBox::stateChanged, this, &Settings::slot_fixColors);

    spinBox_settings_autorangePadding = new QSpinBox(page);
    spinBox_settings_autorangePadding->setSuffix(QStringLiteral("%"));
    settingsSpinBox(spinBox_settings_autorangePadding, QStringLiteral("spinBox_settings_autorangePadding"), 0, 20, 2);
    miscForm->addRow(tr("Autorange padding"), spinBox_settings_autorangePadding);
    settings.bindSpinBox(spinBox_settings_autorangePadding);

    return scroll;
}

// The text is read once, while the page is built. A later change to about.txt therefore shows only
// when a new Settings object builds its page.
QWidget* Settings::buildAboutPage()
{
    plainTextEdit_settings_about = new QPlainTextEdit(this);
    plainTextEdit_settings_about->setObjectName(QStringLiteral("plainTextEdit_settings_about"));
    plainTextEdit_settings_about->setReadOnly(true);
    // Plain text only: the file is the user's and is never interpreted as markup.
    plainTextEdit_settings_about->setPlainText(readAboutText());
    return plainTextEdit_settings_about;
}

// Turns catalogue file names into language codes in the order found, with English first even if no
// file for it is listed. For example, varnix_de.qm, varnix_en.qm and qt_fr.qm give en and de: the
// second is already there and the third lacks the prefix.
QStringList Settings::languageCodes(const QStringList& fileNames)
{
    static const QString prefix = QStringLiteral("varnix_");
    // The translation loader takes only such codes; anything else would be stored and never load.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z_]+$"));
    QStringList names{prefix + QStringLiteral("en.qm")};
    for (const QString& name : fileNames)
        if (!names.contains(name))
            names.append(name);
    QStringList codes;
    for (const QString& name : std::as_const(names)) {
        const QFileInfo info(name);
        const QString languageCode = info.baseName().mid(prefix.size());
        // varnix_x.qm fails on its length and varnix_pt-BR.qm on the hyphen. The last test catches
        // different files with one code: baseName stops at the first dot, so varnix_de.qm and
        // varnix_de.old.qm both give de.
        if (!name.startsWith(prefix) || info.suffix() != QLatin1String("qm") || languageCode.size() < 2
            || !code.match(languageCode).hasMatch() || codes.contains(languageCode))
            continue;
        codes.append(languageCode);
    }
    return codes;
}

// A null argument leaves the present page in place. Each member is updated only after replacePage,
// because indexOf needs the old widget to find the tab. That widget is deleted on the way, so
// pointers to it held elsewhere must not be used afterwards.
void Settings::setPages(QWidget* newProjectSettings, QWidget* newReportEditor, QWidget* newOnlineServices)
{
    if (newProjectSettings) {
        replacePage(indexOf(projectSettings), newProjectSettings);
        projectSettings = newProjectSettings;
    }
    if (newReportEditor) {
        replacePage(indexOf(reportEditor), newReportEditor);
        reportEditor = newReportEditor;
    }
    if (newOnlineServices) {
        replacePage(indexOf(onlineServices), newOnlineServices);
        onlineServices = newOnlineServices;
    }
}

// Exchanges the page of one tab and keeps its position and look. Label, icon and enabled state
// belong to the tab and vanish with removeTab, so they are read first. A negative index, which
// indexOf returns for a widget that is not a page, changes nothing. The tab widget becomes the
// owner of the new page.
void Settings::replacePage(int index, QWidget* page)
{
    if (index < 0)
        return;
    QWidget* placeholder = widget(index);
    const QString label = tabText(index);
    const QVariant key = placeholder->property("acmKey");
    // A locked configuration marked and disabled the protected placeholder.
    const bool enabled = isTabEnabled(index);
    const QIcon icon = tabIcon(index);
    const int current = currentIndex();
    removeTab(index);
    insertTab(index, page, icon, label);
    // insertTab creates an enabled tab, so without this a locked page would become reachable by
    // being replaced.
    setTabEnabled(index, enabled);
    // A page whose placeholder had no key stays without one.
    if (key.isValid())
        page->setProperty("acmKey", key);
    // Removal and insertion at the same index leave the numbering as before, so the old index fits
    // again. If tab 4 is current and tab 2 is replaced, the current index goes from 4 to 3 and
    // back to 4; if the current tab itself is replaced, Qt has moved to a neighbour and this
    // returns to the new page.
    setCurrentIndex(current);
    // removeTab takes the page out without deleting it, so this has to be done by hand.
    delete placeholder;
}

// Returns a reference to one hook shared by the whole program: assigning to the result installs
// the function that outputSetupHook calls.
Settings::OutputSetupPlacement& Settings::outputSetupPlacement()
{
    static OutputSetupPlacement hook;
    return hook;
}

void Settings::outputSetupHook(QWidget* nameLabel, QCheckBox* inUse, QCheckBox* protection, const QString& keyPrefix)
{
    outputSetupPlacement()(nameLabel, inUse, protection, keyPrefix);
}

// Both steps come before the base class handles the event, so that the real pages are in their
// tabs by then. This runs at every show, and therefore relies on calls that can be repeated.
void Settings::showEvent(QShowEvent* event)
{
    buildLaterPages();
    registry->declareIfNeeded();
    ACMTabWidget::showEvent(event);
}

void Settings::slot_tabChanged(int) { }
void Settings::slot_updateFanConfiguration(int) { }
void Settings::slot_updateAutostartConfiguration(int) { }

// Gives the chosen unit to the setups of the visible run channels, then to those of ANALYZE, and
// finally to the input fields through the hook. Setups of another quantity keep their unit, so
// updating a temperature unit leaves speeds alone. Channels that are not visible are not visited.
void Settings::slot_updateUnits()
{
    const Quantity quantity = quantityComboBox->quantity();
    const Unit* unit = unitComboBox->getUnit();
    for (RunChannel* channel : channels.getVisibleChannels()) {
        ChannelSetup* setup = channel->setup;
        // A channel can be without a setup, so the null test must come before unitType is read
        // through the pointer.
        if (!setup || setup->unitType != quantity)
            continue;
        setup->unit = unit;
        // Sent after the unit is stored, so that a listener reading the setup finds the new one.
        emit setup->signal_setupChanged();
    }
    for (ChannelSetup* setup : analyzeSetupModel->getAllSetups()) {
        if (setup->unitType != quantity)
            continue;
        setup->unit = unit;
        emit setup->signal_setupChanged();
    }
    SettingsHooks::hooks().updateFieldUnits(quantity, unit);
}

// Asked whenever the user switches dark mode, on or off. An answer other than Yes leaves the
// colours and adaptForDarkTheme as they are; the dark mode setting itself is not taken back.
void Settings::slot_fixColors(int state)
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        nullptr, tr("Fix colors?"),
        tr("Do you want to automatically fix customizable colors that won't provide sufficient contrast after mode "
           "change?")
            + QLatin1Char('\n') + tr("This is irreversible."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Set before the loops, so that the mode just chosen is in place when adaptForeground and the
    // hook run.
    AppColors::adaptForDarkTheme = state != Qt::Unchecked;
    for (RunChannel* channel : channels.getVisibleChannels()) {
        if (!channel->setup)
            continue;
        // The previous colour is overwritten and kept nowhere here, hence the warning in the
        // question.
        channel->setup->color = AppColors::adaptForeground(channel->setup->color);
        emit channel->setup->signal_setupChanged();
    }
    for (ChannelSetup* setup : analyzeSetupModel->getAllSetups()) {
        setup->color = AppColors::adaptForeground(setup->color);
        emit setup->signal_setupChanged();
    }
    SettingsHooks::hooks().fixColorContrast();
}

// Reaches the widgets that are in the list at this moment; one added later stays enabled until the
// signal comes again.
void Settings::slot_enableManufacturerLock()
{
    for (QWidget* widget : std::as_const(lockableWidgets))
        widget->setEnabled(false);
}

// Enables each listed widget whatever its state was before the lock. A widget that has to stay
// disabled for another reason must therefore not be in the list.
void Settings::slot_unlock()
{
    for (QWidget* widget : std::as_const(lockableWidgets))
        widget->setEnabled(true);
}
