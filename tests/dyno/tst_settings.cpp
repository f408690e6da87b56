// The SETTINGS tab: its pages and access keys, the general settings and their
// defaults across a restart, the language list, the west tab style, the colour
// and unit updates, and the power-correction and watermark pages.
#include "TestMain.h"
#include "TestUtil.h"
#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/CustomWestTabStyle.h"
#include "dyno/DynoSettings.h"
#include "dyno/PowerCorrectionSetup.h"
#include "dyno/Settings.h"
#include "dyno/SettingsHooks.h"
#include "dyno/WatermarkWidget.h"
#include "dyno/WestTabBar.h"
#include "lib/Units.h"
#include "lib/fitting/PowerCorrection.h"
#include "lib/ui/AppColors.h"
#include "widgets/branding/BrandingImagePreview.h"
#include "widgets/numbers/DelayedSpinBox.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// Answers the next modal message box with the given button; counts the boxes seen.
struct BoxAnswerer
{
    // Must be a button the box really offers, as the click goes straight to the button found for
    // it.
    QMessageBox::StandardButton answer = QMessageBox::No;
    int asked = 0;
    QStringList titles;

    // Has to be called before the action that opens the box. The zero timer does not fire until an
    // event loop runs, and that is the box's own loop while the action is still blocked in it. One
    // call answers one box, and the object must live until the timer has fired.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Counted only once a message box was found, so asked stays 0 if the timer fires with
            // no box open.
            ++asked;
            titles << box->windowTitle();
            box->button(answer)->click();
        });
    }
};

// Records what the style hands to drawItemText.
class RecordingWestStyle : public CustomWestTabStyle
{
public:
    // Mutable because drawItemText is const in QStyle but has to leave its arguments here for the
    // test to read.
    mutable QRect textRect;
    mutable int textFlags = 0;
    mutable bool textEnabled = true;
    mutable QString text;

    // Paints nothing; it intercepts the last step of CustomWestTabStyle's label drawing, so
    // geometry and flags can be checked without looking at pixels.
    void drawItemText(QPainter*, const QRect& rect, int flags, const QPalette&, bool enabled, const QString& t,
                      QPalette::ColorRole) const override
    {
        textRect = rect;
        textFlags = flags;
        textEnabled = enabled;
        text = t;
    }
};

// Reads a value back from the store, not from the widget, and so shows what a later start would
// find. A name that was never stored gives an empty string.
QString storedSetting(const QString& name)
{
    MySettings::instance().sync();
    return MySettings::instance().value(QStringLiteral("UserSetting/") + name).toString();
}

} // namespace

// Each test gets its own temporary home, so settings, translations and pictures written by one
// test cannot reach the next. The settings object is a singleton and has to be destroyed whenever
// the home changes or a restart is played; the tab must be gone before that. Tests that swap a
// hook or change the application's style put the former state back themselves.
class TstSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Owned here so that restart() and cleanup() decide when it dies. Pointers returned by build()
    // are invalid after the next restart().
    std::unique_ptr<Settings> tab;

    Settings* build()
    {
        tab = std::make_unique<Settings>();
        return tab.get();
    }
    // A program restart over the same home.
    Settings* restart()
    {
        // Reset explicitly before building: a plain assignment in build() would construct the new
        // tab while the old one still lived. Dropping the singleton next makes the new tab read
        // its values from disk and not from memory.
        tab.reset();
        MySettings::destroyInstance();
        return build();
    }

private slots:
    // Runs once for all tests. The units and the device code are set up before the channels are
    // initialised, and channels that already exist are left alone.
    void initTestCase()
    {
        Units::init();
        deviceProfile.setDeviceCode(1);
        if (channels.getVisibleChannels().isEmpty())
            channels.initChannels();
    }

    void init()
    {
        // Drops any instance still tied to a former home, so that the first access in the test
        // opens the settings in the new one.
        MySettings::destroyInstance();
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The colour theme is global state; each test begins in light mode whatever the one before
        // it chose.
        AppColors::init(false);
    }

    void cleanup()
    {
        // The tab goes first, then the settings, then the directory underneath them, so nothing
        // writes into a home that no longer exists.
        tab.reset();
        MySettings::destroyInstance();
        home.reset();
    }

    void pagesInOrderWithKeys()
    {
        Settings* s = build();
        auto* report = new QWidget;
        auto* online = new QWidget;
        auto* project = new QWidget;
        // The argument order is not the tab order: project lands on index 0, report on 3 and
        // online on 4, as checked below.
        s->setPages(project, report, online);
        const QStringList labels{"Project", "Power correction", "Watermark", "Report editor", "Online services", "Misc",
                                 "About"};
        // The access key of each page by index. An empty key marks a page the lock leaves alone.
        const QStringList keys{"", "", "settings_watermark", "settings_reportEditor", "", "settings_misc", ""};
        QVERIFY(s->count() >= labels.size());
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(s->tabText(i), labels.at(i));
            QCOMPARE(s->widget(i)->property("acmKey").toString(), keys.at(i));
        }
        QCOMPARE(s->widget(0), project);
        QCOMPARE(s->widget(3), report);
        QCOMPARE(s->widget(4), online);
        QCOMPARE(s->widget(1), s->powerCorrectionSetup);
        QCOMPARE(s->widget(2), s->watermarkWidget);
        QCOMPARE(s->objectName(), QStringLiteral("tabWidget_settings"));
        QCOMPARE(s->tabPosition(), QTabWidget::West);

        // The dyno groups follow, hidden.
        s->getDynoSettings()->slot_initChannelsAndSettings();
        QVERIFY(s->count() > labels.size());
        // Whatever lies behind the seven fixed pages must stay invisible after the channels and
        // settings are initialised.
        for (int i = labels.size(); i < s->count(); ++i)
            QVERIFY2(!s->isTabVisible(i), qPrintable(s->tabText(i)));
    }

    void lockDisablesOnlyProtectedPages()
    {
        Settings* s = build();
        for (const char* key : {"settings_watermark", "settings_reportEditor", "settings_misc"})
            accessControlManager.protect(QString::fromLatin1(key));
        accessControlManager.lock();
        // Indexes 2, 3 and 5 are Watermark, Report editor and Misc, the pages whose keys were
        // protected above. setPages was not called here, so the seven tabs exist without it.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(s->isTabEnabled(i), !(i == 2 || i == 3 || i == 5));
        // Must give all pages back; it also leaves the shared access manager unlocked for the
        // tests that follow.
        accessControlManager.unlock();
        for (int i = 0; i < 7; ++i)
            QVERIFY(s->isTabEnabled(i));
    }

    void defaultsSurviveRestart()
    {
        // Round 0 reads an empty home, round 1 what the first tab left behind. A widget that
        // stored a wrong value while being built would pass the first round and fail the second.
        for (int round = 0; round < 2; ++round) {
            Settings* s = round == 0 ? build() : restart();
            QCOMPARE(s->checkBox_settings_alwaysStartInProjectsTab->isChecked(), false);
            QCOMPARE(s->checkBox_settings_activateLastProject->isChecked(), true);
            QCOMPARE(s->checkBox_settings_updateDTLossFactorOnGearboxChange->isChecked(), true);
            QCOMPARE(s->checkBox_settings_updateEngineInertiaOnDisplacementChange->isChecked(), true);
            QCOMPARE(s->checkBox_settings_selectLastRunInAnalyze->isChecked(), false);
            QVERIFY(s->csvExportWidget->isHidden());
            QCOMPARE(s->spinBox_lossStageFinderStartThreshold->value(), 0.70);
            QCOMPARE(s->comboBox_settings_defaultDisplayRangeSelectionMode->currentText(),
                     QStringLiteral("Top speed to local minimum backward"));
            QCOMPARE(s->comboBox_settings_trackingLineMode->currentText(), QStringLiteral("one"));
            QCOMPARE(s->spinBox_settings_resampleFrequency->value(), 500);
            QCOMPARE(s->spinBox_settings_autoRemoveAnalyzeRunsCount->value(), 100);
            QCOMPARE(s->spinBox_analyzeGraphValueFontSize->value(), 12);
            QCOMPARE(s->spinBox_analyzeRunTableContentFontSize->value(), 12);
            QCOMPARE(s->comboBox_settings_language->currentText(), QStringLiteral("en"));
            QCOMPARE(s->checkBox_settings_darkMode->isChecked(), false);
            QCOMPARE(s->spinBox_settings_autorangePadding->value(), 2);
        }
    }

    void changesSurviveRestart()
    {
        Settings* s = build();
        s->checkBox_settings_automaticallyExportRunDataToCSV->setChecked(true);
        // The export options follow the check box at once; after the restart their visibility has
        // to come from the stored value alone.
        QVERIFY(!s->csvExportWidget->isHidden());
        s->checkBox_settings_activateLastProject->setChecked(false);
        s->spinBox_lossStageFinderStartThreshold->setValue(0.35);
        s->comboBox_settings_trackingLineMode->setCurrentIndex(2);
        s->spinBox_settings_resampleFrequency->setValue(250);
        s->spinBox_settings_autorangePadding->setValue(7);
        // Read while the tab is still alive: the change is stored when it is made, not when the
        // tab closes.
        QCOMPARE(storedSetting(QStringLiteral("spinBox_settings_resampleFrequency")), QStringLiteral("250"));

        s = restart();
        QVERIFY(!s->csvExportWidget->isHidden());
        QCOMPARE(s->checkBox_settings_activateLastProject->isChecked(), false);
        QCOMPARE(s->spinBox_lossStageFinderStartThreshold->value(), 0.35);
        QCOMPARE(s->comboBox_settings_trackingLineMode->currentIndex(), 2);
        QCOMPARE(s->spinBox_settings_resampleFrequency->value(), 250);
        QCOMPARE(s->spinBox_settings_autorangePadding->value(), 7);

        // Switching back needs its own restart, since a stored "off" must win over the earlier
        // stored "on".
        s->checkBox_settings_automaticallyExportRunDataToCSV->setChecked(false);
        QVERIFY(s->csvExportWidget->isHidden());
        s = restart();
        QVERIFY(s->csvExportWidget->isHidden());
    }

    void languageCodes_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("codes");
        // English needs no translation file and is offered even when the folder is empty.
        QTest::newRow("none") << QStringList{} << QStringList{"en"};
        // "en" moves to the front although its file comes second, and it is not listed twice.
        QTest::newRow("en once") << QStringList{"varnix_de.qm", "varnix_en.qm"} << QStringList{"en", "de"};
        // Only varnix_pt_BR.qm gets through. The others fail on an upper-case suffix, a one-letter
        // code, a foreign suffix, a path inside the name, a hyphen and a foreign prefix.
        QTest::newRow("rejected names") << QStringList{"varnix_fr.QM",   "varnix_x.qm",   "varnix_it.txt",
                                                       "varnix_../x.qm", "varnix_a-b.qm", "other_de.qm",
                                                       "varnix_pt_BR.qm"}
                                        << QStringList{"en", "pt_BR"};
        // The same language may turn up in more than one folder; the second varnix_cs.qm adds
        // nothing, so cs and de appear once each.
        QTest::newRow("duplicates across folders")
            << QStringList{"varnix_cs.qm", "varnix_de.qm", "varnix_cs.qm"} << QStringList{"en", "cs", "de"};
    }

    void languageCodes()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, codes);
        QCOMPARE(Settings::languageCodes(files), codes);
    }

    void languageListFromTranslationsFolder()
    {
        const QDir folder(QDir::homePath() + QStringLiteral("/.varnix/translations"));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // Empty files are enough, because the list is made from the names alone. They must exist
        // before build(), as the list is filled while the tab is created.
        for (const char* name : {"varnix_pl.qm", "varnix_en.qm", "varnix_fr.QM", "varnix_Cz.qm"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Settings* s = build();
        QStringList items;
        for (int i = 0; i < s->comboBox_settings_language->count(); ++i)
            items << s->comboBox_settings_language->itemText(i);
        QCOMPARE(items, (QStringList{"en", "Cz", "pl"}));
        s->comboBox_settings_language->setCurrentText(QStringLiteral("pl"));
        // The language is stored as its text. An index would point to another language as soon as
        // a file is added or removed.
        QCOMPARE(storedSetting(QStringLiteral("comboBox_settings_language")), QStringLiteral("pl"));
    }

    void aboutTextIsPlainAndUserFileWins()
    {
        Settings* s = build();
        QVERIFY(!s->plainTextEdit_settings_about->toPlainText().isEmpty());
        QVERIFY(s->plainTextEdit_settings_about->isReadOnly());

        QFile user(QDir::homePath() + QStringLiteral("/.varnix/about.txt"));
        QVERIFY(user.open(QIODevice::WriteOnly));
        // The tags and the ampersand must come back literally. If the text were read as HTML, the
        // tags would be missing from toPlainText(). The umlaut checks that the file is decoded as
        // UTF-8.
        user.write(QByteArray("<b>Prüfstand</b> & co"));
        user.close();
        // The text is read when the tab is built, so the new file takes effect with the next one.
        s = restart();
        QCOMPARE(s->plainTextEdit_settings_about->toPlainText(), QStringLiteral("<b>Prüfstand</b> & co"));
    }

    void westTabStyle()
    {
        RecordingWestStyle style;
        QStyleOptionTab option;
        option.rect = QRect(10, 20, 150, 30);
        option.text = QStringLiteral("Misc");
        option.shape = QTabBar::RoundedWest;
        option.state = QStyle::State_Enabled;
        QImage image(200, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        style.drawControl(QStyle::CE_TabBarTabLabel, &option, &painter, nullptr);
        // The tab covers x from 10 to 159. The label begins 36 pixels in, at 46, and ends 6 pixels
        // before the right edge, at 153; its height is unchanged. The two corner points are
        // inclusive.
        QCOMPARE(style.textRect, QRect(QPoint(46, 20), QPoint(153, 49)));
        QCOMPARE(style.textFlags, int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(style.text, QStringLiteral("Misc"));
        QVERIFY(style.textEnabled);

        // Without State_Enabled the text has to be handed on as disabled, or a locked page would
        // look available.
        option.state = QStyle::State_None; // a locked tab
        style.drawControl(QStyle::CE_TabBarTabLabel, &option, &painter, nullptr);
        QVERIFY(!style.textEnabled);

        // An unmodified proxy style supplies the reference sizes, so the expectations do not
        // depend on the platform's own margins.
        QProxyStyle plain;
        const QSize base(40, 90);
        const QSize tabSize = plain.sizeFromContents(QStyle::CT_TabBarTab, &option, base, nullptr);
        // For a west tab the style swaps width and height and adds 30 pixels to the new width,
        // which is what makes the labels lie horizontally. The sides of the base size differ, so a
        // missing swap would show.
        QCOMPARE(style.sizeFromContents(QStyle::CT_TabBarTab, &option, base, nullptr),
                 QSize(tabSize.height() + 30, tabSize.width()));
        QStyleOptionButton button;
        const QSize buttonSize = plain.sizeFromContents(QStyle::CT_PushButton, &button, base, nullptr);
        // Push buttons get the same 30 extra pixels in width, but their sides are not swapped.
        QCOMPARE(style.sizeFromContents(QStyle::CT_PushButton, &button, base, nullptr), buttonSize + QSize(30, 0));
    }

    void tabBarUsesWestStyleAndAppFont()
    {
        Settings* s = build();
        QVERIFY(qobject_cast<CustomWestTabStyle*>(s->tabBar()->style()));
        QCOMPARE(s->tabBar()->shape(), QTabBar::RoundedWest);
        QCOMPARE(s->tabBar()->font(), QApplication::font());
    }

    void tabsUnderStyleSheet_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("none") << QString();
        QTest::newRow("tab rule") << QStringLiteral("QTabBar::tab { padding: 4px; }");
    }

    void tabsUnderStyleSheet()
    {
        QFETCH(QString, styleSheet);
        // Qt puts its own style sheet style in front of a widget's style once the application has
        // a sheet. It is set before build() so that the tab bar is created under it.
        qApp->setStyleSheet(styleSheet);
        Settings* s = build();
        s->resize(900, 600);
        s->show();
        // The tab rectangles are checked only after the window is really on screen and its layout
        // has been carried out.
        QVERIFY(QTest::qWaitForWindowExposed(s));
        auto* bar = qobject_cast<WestTabBar*>(s->tabBar());
        QVERIFY(bar);
        // The bar must notice that its custom style is no longer asked, and then has to reach the
        // same horizontal layout without it.
        QCOMPARE(bar->styleBypassed(), !styleSheet.isEmpty());
        // Labels stand horizontally: every tab is wider than high, and wide enough for its text.
        for (int i = 0; i < 7; ++i) {
            const QRect r = bar->tabRect(i);
            QVERIFY2(r.width() > r.height(), qPrintable(s->tabText(i)));
            // 42 is the 36 pixels left of the label plus the 6 to its right, as measured in
            // westTabStyle.
            QVERIFY(r.width() >= bar->fontMetrics().horizontalAdvance(s->tabText(i)) + 42);
        }
        QImage shot(bar->size(), QImage::Format_ARGB32);
        bar->render(&shot); // paints without failing either way
        // The sheet belongs to the whole application and would otherwise shape the widgets of
        // later tests.
        qApp->setStyleSheet(QString());
    }

    void fixColors_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("darkMode");
        QTest::newRow("no, on") << int(QMessageBox::No) << true;
        QTest::newRow("yes, on") << int(QMessageBox::Yes) << true;
        QTest::newRow("yes, off again") << int(QMessageBox::Yes) << false;
    }

    // Toggling dark mode raises one question about fixing colours. The mode itself is stored
    // whatever the answer is; the channel colours and the contrast hook depend on it.
    void fixColors()
    {
        QFETCH(int, answer);
        QFETCH(bool, darkMode);
        // The box is unticked by default, so the "off again" row needs a stored 1 first. Without
        // it, setChecked(false) would change nothing and no question would come.
        if (!darkMode)
            MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_settings_darkMode"), 1);
        BoxAnswerer answerer;
        answerer.answer = QMessageBox::StandardButton(answer);
        Settings* s = build();
        QCOMPARE(answerer.asked, 0); // restoring the stored state asks nothing
        QCOMPARE(s->checkBox_settings_darkMode->isChecked(), !darkMode);

        const QList<RunChannel*> visible = channels.getVisibleChannels();
        QVERIFY(!visible.isEmpty());
        ChannelSetup* live = visible.first()->setup;
        // Nearly black here and light yellow for the analysis channel below, so the two test
        // colours lie at opposite ends of the brightness range.
        live->color = QColor(20, 20, 20);
        ChannelSetup* analysis = analyzeSetupModel->getSetup(QStringLiteral("tst_fixColors"));
        analysis->color = QColor(240, 240, 40);
        int contrastFixes = 0;
        // set() returns the hook that was installed. It is put back right after the toggle,
        // because the lambda refers to a local counter.
        const auto previous = SettingsHooks::hooks().fixColorContrast.set([&] { ++contrastFixes; });

        // Starts from the opposite theme, so the check for darkMode further down proves that the
        // toggle itself switched the flag.
        AppColors::adaptForDarkTheme = !darkMode;
        // adaptForeground depends on the global theme flag. The flag is turned to the target mode
        // just for this call and then put back, so working out the expectation does not disturb
        // the start state.
        const QColor expectedLive = [&] {
            const bool keep = AppColors::adaptForDarkTheme;
            AppColors::adaptForDarkTheme = darkMode;
            const QColor c = AppColors::adaptForeground(live->color);
            AppColors::adaptForDarkTheme = keep;
            return c;
        }();
        const QColor liveBefore = live->color;
        const QColor analysisBefore = analysis->color;

        // Armed before the toggle, since setChecked() does not return until the box it opens has
        // been answered.
        answerer.arm();
        s->checkBox_settings_darkMode->setChecked(darkMode);
        SettingsHooks::hooks().fixColorContrast.set(previous);

        QCOMPARE(answerer.asked, 1);
        QCOMPARE(answerer.titles.value(0), QStringLiteral("Fix colors?"));
        QCOMPARE(storedSetting(QStringLiteral("checkBox_settings_darkMode")).toInt() != 0, darkMode);
        // "No" must leave everything but the mode alone: both colours as they were and no call to
        // the contrast hook.
        if (answer == QMessageBox::No) {
            QCOMPARE(live->color, liveBefore);
            QCOMPARE(analysis->color, analysisBefore);
            QCOMPARE(contrastFixes, 0);
        } else {
            QCOMPARE(AppColors::adaptForDarkTheme, darkMode);
            QCOMPARE(live->color, expectedLive);
            // Can be worked out directly here, unlike the live colour: the line before the colour
            // checks has confirmed that the theme flag already stands on the target mode.
            QCOMPARE(analysis->color, AppColors::adaptForeground(analysisBefore));
            QCOMPARE(contrastFixes, 1);
        }
    }

    void trackingHeaderOffResetsMarkers()
    {
        // Stored as ticked, so that unticking below is a real change. Building the tab with this
        // value must not count as one.
        MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_analyzeTableTrackingLineHeaderNames"), 1);
        int resets = 0;
        const auto previous = SettingsHooks::hooks().resetAxisMarkers.set([&] { ++resets; });
        Settings* s = build();
        QCOMPARE(resets, 0);
        s->checkBox_analyzeTableTrackingLineHeaderNames->setChecked(false);
        // Only switching off resets the markers: one call after unticking, and still one after
        // ticking again.
        QCOMPARE(resets, 1);
        s->checkBox_analyzeTableTrackingLineHeaderNames->setChecked(true);
        QCOMPARE(resets, 1);
        SettingsHooks::hooks().resetAxisMarkers.set(previous);
    }

    void updateUnits()
    {
        Settings* s = build();
        const QList<RunChannel*> visible = channels.getVisibleChannels();
        // The button works on visible live channels, so a speed channel among them is needed for
        // the positive case. setup is checked first because a channel may come without one.
        RunChannel* speedChannel = nullptr;
        for (RunChannel* c : visible)
            if (c->setup && c->setup->unitType == QuantitySpeed) {
                speedChannel = c;
                break;
            }
        QVERIFY(speedChannel);
        // The three setups cover the boundaries: a hidden live speed channel is left out, an
        // analysis speed channel is changed, and an analysis power channel is left out because its
        // quantity differs.
        ChannelSetup* hidden = liveSetupModel->getSetup(QStringLiteral("tst_hiddenSpeed"), QString(), QuantitySpeed);
        hidden->hide = true;
        ChannelSetup* analysisSpeed
            = analyzeSetupModel->getSetup(QStringLiteral("tst_analysisSpeed"), QString(), QuantitySpeed);
        ChannelSetup* analysisPower
            = analyzeSetupModel->getSetup(QStringLiteral("tst_analysisPower"), QString(), QuantityPower);
        const Unit* hiddenUnit = hidden->unit;
        const Unit* powerUnit = analysisPower->unit;

        s->quantityComboBox->setQuantity(QuantitySpeed);
        QVERIFY(s->unitComboBox->count() > 1);
        // Takes the last unit in the list; the count check above ensures that this is not simply
        // the first one.
        s->unitComboBox->setCurrentIndex(s->unitComboBox->count() - 1);
        const Unit* chosen = s->unitComboBox->getUnit();
        QVERIFY(chosen);

        QList<Quantity> fieldUpdates;
        // Stands in for the part that updates input fields and records which quantity it is called
        // for. It is put back after the click, as it refers to locals.
        const auto previous = SettingsHooks::hooks().updateFieldUnits.set([&](Quantity q, const Unit* u) {
            QCOMPARE(u, chosen);
            fieldUpdates << q;
        });
        QSignalSpy changed(speedChannel->setup, &ChannelSetup::signal_setupChanged);
        s->pushButton_settings_updateUnits->click();
        SettingsHooks::hooks().updateFieldUnits.set(previous);

        QCOMPARE(speedChannel->setup->unit, chosen);
        // At least one signal is asked for, not exactly one, so setting a unit may announce itself
        // more than once.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(analysisSpeed->unit, chosen);
        QCOMPARE(analysisPower->unit, powerUnit);
        QCOMPARE(hidden->unit, hiddenUnit);
        // One entry means the field update ran once, for the chosen quantity and no other.
        QCOMPARE(fieldUpdates, QList<Quantity>{QuantitySpeed});
    }

    // Every standard of the one list has its name, the same text in the stored
    // texts the run lists and reports show, its entry on the page and a factor.
    void correctionStandards_data()
    {
        QTest::addColumn<int>("standard");
        const auto standards = powerCorrectionStandards();
        // A missing name gets a placeholder in the row title, so the row is still created and
        // fails in the test on its empty name.
        for (int i = 0; i < int(standards.size()); ++i)
            QTest::addRow("%d %s", i, standards[i].name ? standards[i].name : "(no name)") << i;
    }

    void correctionStandards()
    {
        QFETCH(int, standard);
        const auto standards = powerCorrectionStandards();
        const QString name = QString::fromUtf8(standards[standard].name);
        QVERIFY(!name.isEmpty());

        MySettings& store = MySettings::instance();
        store.initEnumTexts();
        QCOMPARE(store.enumText(MySettings::EnumCorrectionStandards, standard), name);
        // One past the end must be empty. Together with the per-row comparison this keeps the
        // stored texts exactly as long as the list of standards.
        QVERIFY(store.enumText(MySettings::EnumCorrectionStandards, int(standards.size())).isEmpty());

        PowerCorrectionSetup page;
        QCOMPARE(page.comboBox_settings_powerCorrection->count(), int(standards.size()));
        QCOMPARE(page.comboBox_settings_powerCorrection->itemText(standard), name);

        // Humid air away from every reference: only "no correction" gives exactly 1.
        const double factor = powerCorrectionFactor(310.0, 95000.0, 0.3, unsigned(standard), 0, 0.85, 1.0);
        // Asked first because an infinite factor would pass the "differs from 1" check below.
        QVERIFY2(std::isfinite(factor), qPrintable(QString::number(factor)));
        if (standard == 0)
            QCOMPARE(factor, 1.0);
        else
            QVERIFY2(std::abs(factor - 1.0) > 1e-3, qPrintable(QString::number(factor)));
        // Past the last standard the factor is that of "no correction".
        QCOMPARE(powerCorrectionFactor(310.0, 95000.0, 0.3, unsigned(standards.size()), 0, 0.85, 1.0), 1.0);
    }

    void powerCorrection()
    {
        PowerCorrectionSetup page;
        QComboBox* box = page.comboBox_settings_powerCorrection;
        QCOMPARE(box->objectName(), QStringLiteral("comboBox_settings_powerCorrection"));
        QCOMPARE(box->count(), 10);
        QCOMPARE(box->itemText(0), QStringLiteral("-"));
        QCOMPARE(box->itemText(9), QStringLiteral("ECE R85"));
        QCOMPARE(box->currentIndex(), 0);

        // Stored ahead of loadSettings(), so the page has something to pick up, and something that
        // an early change of the box could wrongly overwrite.
        MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 3);
        box->setCurrentIndex(5); // not bound yet: nothing stored
        QCOMPARE(storedSetting(QStringLiteral("comboBox_settings_powerCorrection")), QStringLiteral("3"));
        page.loadSettings();
        // Index 3 from the store has replaced the 5 set by hand before loading.
        QCOMPARE(box->currentText(), QStringLiteral("ISO 1585"));

        // A listener connected after the binding (the loaded runs' recalculation) reads the new standard.
        int seenByListener = -1;
        connect(box, &QComboBox::currentIndexChanged, &page, [&] {
            seenByListener
                = MySettings::instance().value(QStringLiteral("UserSetting/comboBox_settings_powerCorrection")).toInt();
        });
        // Slots run in the order they were connected. Loading connected the one that stores the
        // value first, so the listener already finds 6 in the settings.
        box->setCurrentIndex(6);
        QCOMPARE(seenByListener, 6);
        QCOMPARE(storedSetting(QStringLiteral("comboBox_settings_powerCorrection")), QStringLiteral("6"));
    }

    // With nothing stored, loading must settle on index 0, the "-" entry for no correction.
    void powerCorrectionWithoutStoredValue()
    {
        PowerCorrectionSetup page;
        page.loadSettings();
        QCOMPARE(page.comboBox_settings_powerCorrection->currentIndex(), 0);
    }

    void watermarkDefaults_data()
    {
        QTest::addColumn<bool>("darkMode");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void watermarkDefaults()
    {
        QFETCH(bool, darkMode);
        // Set before the page loads, since the default picture is chosen by the theme in force at
        // that moment.
        AppColors::init(darkMode);
        WatermarkWidget page;
        // The constructor leaves the picture empty; choosing a default is the work of
        // loadSettings().
        QVERIFY(page.imageLabel_settings_brandingImage->imageFile().isEmpty());
        page.loadSettings();
        const QString expected = darkMode ? WatermarkWidget::darkDefaultImage() : WatermarkWidget::lightDefaultImage();
        QCOMPARE(page.imageLabel_settings_brandingImage->imageFile(), expected);
        QVERIFY(!page.imageLabel_settings_brandingImage->picture().isNull());
        QCOMPARE(page.horizontalSlider_branding_opacity->value(), 255);
        QCOMPARE(page.horizontalSlider_branding_opacity->maximum(), 255);
        QCOMPARE(page.comboBox_branding_sizeMode->currentText(), QStringLiteral("Stretch without aspect ratio"));
        QCOMPARE(page.horizontalSlider_branding_scale->value(), 100);
        QCOMPARE(page.horizontalSlider_branding_horizontalPosition->value(), 50);
        QCOMPARE(page.horizontalSlider_branding_verticalPosition->value(), 50);
        QCOMPARE(page.checkBox_branding_applyWatermarkToAllPlots->isChecked(), false);
        // The default is written to the store as soon as it is chosen. From then on it counts like
        // a picked picture, which the next test builds on.
        QCOMPARE(storedSetting(QStringLiteral("imageLabel_settings_brandingImage")), expected);
        AppColors::init(false);
    }

    void watermarkStoredDefaultKeptAfterModeChange()
    {
        {
            // The inner scope ends this page before the theme changes and the settings are
            // reopened, like closing the program.
            WatermarkWidget page;
            page.loadSettings();
        }
        AppColors::init(true);
        MySettings::destroyInstance();
        WatermarkWidget page;
        page.loadSettings();
        // Still the light picture in dark mode: the first load stored it, and a stored name wins
        // over the theme's default.
        QCOMPARE(page.imageLabel_settings_brandingImage->imageFile(), WatermarkWidget::lightDefaultImage());
        AppColors::init(false);
    }

    void watermarkUserPictureAndDelete()
    {
        WatermarkWidget page;
        page.loadSettings();
        // No branding.png exists in the home yet, so the built-in light picture is used. Once the
        // file is there, the same request returns it instead.
        QCOMPARE(page.imageLabel_settings_brandingImage->imageFile(), WatermarkWidget::lightDefaultImage());

        const QString userPicture = QDir::homePath() + QStringLiteral("/.varnix/branding.png");
        QImage picture(8, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(userPicture));
        // "Restore default": the preview clears its name, then asks.
        page.imageLabel_settings_brandingImage->setImageFile(QString());
        emit page.imageLabel_settings_brandingImage->signal_requestDefaultImage();
        QCOMPARE(page.imageLabel_settings_brandingImage->imageFile(), userPicture);
        // The 8 by 4 size proves that the user's file itself was loaded, not just its name taken
        // over.
        QCOMPARE(page.imageLabel_settings_brandingImage->picture().size(), QSize(8, 4));
        QCOMPARE(storedSetting(QStringLiteral("imageLabel_settings_brandingImage")), userPicture);

        // "Delete": no picture, and none comes back now or after a restart.
        page.imageLabel_settings_brandingImage->setImageFile(QString());
        // Restore and delete both begin with a cleared name. The signal above brings a default
        // back, while this slot has to leave the cleared name as it is.
        page.slot_loadDefaultImage();
        QVERIFY(page.imageLabel_settings_brandingImage->imageFile().isEmpty());
        MySettings::destroyInstance();
        WatermarkWidget later;
        later.loadSettings();
        // A stored empty name is a decision and stays empty. That differs from a name never
        // stored, which got the default picture at the start of this test.
        QVERIFY(later.imageLabel_settings_brandingImage->imageFile().isEmpty());
        QVERIFY(later.imageLabel_settings_brandingImage->picture().isNull());
    }

    void watermarkStoredPlacementReachesPreview()
    {
        MySettings& store = MySettings::instance();
        store.setValue(QStringLiteral("UserSetting/horizontalSlider_branding_opacity"), 100);
        store.setValue(QStringLiteral("UserSetting/comboBox_branding_sizeMode"), 2);
        WatermarkWidget page;
        page.loadSettings();
        // The stored values have to reach the preview during loading, without the user moving a
        // slider.
        QCOMPARE(page.imageLabel_settings_brandingImage->opacityValue(), 100);
        QCOMPARE(page.comboBox_branding_sizeMode->currentIndex(), 2);
        page.horizontalSlider_branding_opacity->setValue(30);
        // A later move reaches both the preview and the store, so neither is left with the loaded
        // 100.
        QCOMPARE(page.imageLabel_settings_brandingImage->opacityValue(), 30);
        QCOMPARE(storedSetting(QStringLiteral("horizontalSlider_branding_opacity")), QStringLiteral("30"));
    }
};

// As in the other test program, the .moc include must follow the class because Q_OBJECT is used in
// a .cpp file.
VARNIX_TEST_MAIN(TstSettings)
#include "tst_settings.moc"
