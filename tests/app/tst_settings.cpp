/*
 * Checks the settings store against real files in a temporary home that is made anew for each
 * test. The first call of MySettings::instance() builds the store from whatever lies in that home,
 * so a test that needs a crafted file or folder plants it before that call. Writes are delayed, so
 * tests force them with sync(), saveOnExit() or destroyInstance(); after the last of these the
 * next instance() has to read the file again. Message boxes are caught by a replaced presenter,
 * and expected log lines are announced with QTest::ignoreMessage(), which fails the test if the
 * line does not come.
 */
#include "TestMain.h"
#include "app/MySettings.h"

#include "lib/MessageCapture.h"
#include "lib/Tools.h"

#include "TestUtil.h"

#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QMarginsF>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <limits>

// The store and its hooks belong to the process, not to this object, so one test could leak into
// the next. init() and cleanup() keep them apart, and Qt Test runs the pair around every row of a
// data-driven test too.
class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    // The home has to be in place before a test first asks for the store, because the store
    // derives its folders from the home when it is built.
    void init() { m_home = std::make_unique<TestUtil::TemporaryHome>(); }
    void cleanup()
    {
        // The store goes first: its destructor still writes waiting values into the home, which
        // therefore must outlive it.
        MySettings::destroyInstance();
        // The hooks hold lambdas that capture locals of a finished test by reference. Left in
        // place, they would be called with dangling references by a later test.
        MySettings::channelSetupHooks() = {};
        MySettings::diskCleanupTool().reset();
        m_home.reset();
    }

    void firstStartCreatesDataFolders()
    {
        // Shows that the temporary home does not bring the data folder along, so the folders found
        // below were made by the store.
        QVERIFY(!QFileInfo::exists(m_home->path() + "/.varnix"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Home dir"));
        MySettings& store = MySettings::instance();
        for (const char* name : {"runs", "media", "desktops", "closedDesktops", "desktops_analyze",
                                 "closedDesktops_analyze", "translations", "saved", "report", "log"})
            QVERIFY2(QFileInfo(m_home->path() + "/.varnix/" + name).isDir(), name);
        QCOMPARE(store.settingsDir.absolutePath(), QDir(m_home->path() + "/.varnix").absolutePath());
        QCOMPARE(store.runsDir.absolutePath(), store.settingsDir.absoluteFilePath("runs"));
        QCOMPARE(store.closedAnalyzeDesktopsDir.absolutePath(),
                 store.settingsDir.absoluteFilePath("closedDesktops_analyze"));
        QCOMPARE(store.translationsDir.absolutePath(), store.settingsDir.absoluteFilePath("translations"));
        // The version is written out here and again in restoreWindow(), so both places change when
        // the program's version does.
        QCOMPARE(store.currentVersion.text(), QStringLiteral("6.47.1"));
        // Other tests spell the prefix out in full keys, such as
        // UserSetting/comboBox_settings_language, so they depend on this value.
        QCOMPARE(store.keyPrefix, QStringLiteral("UserSetting/"));
        QVERIFY(!store.restoreComboBoxesByText);
        QVERIFY(store.headerSaveTimer && store.headerSaveTimer->isSingleShot());
    }

    void existingFolderIsKept()
    {
        // The folder and its file must exist before the store does; the start then has to fill in
        // the missing folders, such as media, without emptying runs.
        QDir(m_home->path()).mkpath(".varnix/runs");
        QFile marker(m_home->path() + "/.varnix/runs/keep.txt");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        MySettings::instance();
        QVERIFY(QFileInfo::exists(marker.fileName()));
        QVERIFY(QFileInfo(m_home->path() + "/.varnix/media").isDir());
    }

    void freshInstanceReadsFile()
    {
        MySettings::instance().setValue("UISettings/lastProjectId", 17);
        // Without this the value would come from the memory of the same store and prove nothing
        // about the file.
        MySettings::destroyInstance();
        QVERIFY(QFileInfo::exists(m_home->path() + "/.varnix/settings.ini"));
        QCOMPARE(MySettings::instance().value("UISettings/lastProjectId").toInt(), 17);
        QCOMPARE(MySettings::instance().format(), QSettings::IniFormat);
    }

    // Changes are written together, a while after the first one, not at the next
    // turn of the event loop; and every later change gets its own write.
    void changesReachTheFileLater()
    {
        MySettings& store = MySettings::instance();
        // Reads the file afresh at each call and gives an empty array if it cannot be opened, so a
        // file that is missing for a moment counts as not yet written.
        const auto fileText = [&store] {
            QFile file(store.settingsFilePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The second round shows that the wait starts again after a completed write; a timer that
        // worked once would pass the first round and fail here.
        for (const char* key : {"first", "second"}) {
            store.setValue(key, 17);
            store.setValue(QString(key) + "Also", 18);
            // What QSettings posts to write the file: now it only starts the wait.
            QCoreApplication::sendPostedEvents(&store, QEvent::UpdateRequest);
            // The key "first" is also the beginning of "firstAlso", so this one search rules out
            // that either value was written early.
            QVERIFY2(!fileText().contains(key), key);
            // Runs the event loop while it polls, which lets the store's timer fire. A plain check
            // would fail, as nothing is written until then.
            QTRY_VERIFY2(fileText().contains(QByteArray(key) + "=17"), key);
            // Not polled on purpose: the second value has to arrive in the same write as the
            // first, not in a later one.
            QVERIFY2(fileText().contains(QByteArray(key) + "Also=18"), key);
        }
        // What is still waiting at the end is written by the destructor.
        store.setValue("last", 19);
        MySettings::destroyInstance();
        QSettings file(m_home->path() + "/.varnix/settings.ini", QSettings::IniFormat);
        QCOMPARE(file.value("last").toInt(), 19);
    }

    // Values keep their types through the file.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("points") << QVariant::fromValue(QList<QPointF>{{1.5, 2}, {-3, 4.25}});
        QTest::newRow("doubles") << QVariant::fromValue(QList<double>{0.1, -2.5e7, 3});
        QTest::newRow("ints") << QVariant::fromValue(QList<int>{100, 250, -1});
        QTest::newRow("margins") << QVariant::fromValue(QMarginsF(10, 12.5, 10, 20));
        QTest::newRow("point") << QVariant(QPoint(-20, 30));
        QTest::newRow("size") << QVariant(QSize(800, 600));
        // An unquoted comma in an ini value splits it into a list of strings, and quotes and
        // semicolons have a meaning there as well, so this text survives only if it is escaped.
        QTest::newRow("text with comma") << QVariant(QStringLiteral("a, b; \"c\""));
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        MySettings::instance().setValue("test/value", value);
        MySettings::destroyInstance();
        // A second store reads the value from the file. The ini format may hand it back in another
        // type, so convert() turns it in place into the type that was stored and fails if there is
        // no such conversion.
        QVariant back = MySettings::instance().value("test/value");
        QVERIFY(back.convert(value.metaType()));
        QCOMPARE(back, value);
    }

    // Lists inside variants are written in the count-free binary forms that
    // existing settings files hold.
    void listsUseCountFreeBinaryForm()
    {
        MySettings& store = MySettings::instance();
        store.setValue("d", QVariant::fromValue(QList<double>{1.5}));
        store.setValue("p", QVariant::fromValue(QList<QPointF>{{1, 2}}));
        store.setValue("i", QVariant::fromValue(QList<int>{7}));
        // Writes at once instead of waiting for the timer, so the raw text can be read right away.
        store.sync();
        QFile file(store.settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The bytes of the single element follow the type name directly, with no element count
        // between them. If reading and writing both gained a count, valuesRoundTrip() would still
        // pass while existing files became unreadable; comparing the raw text notices it.
        QVERIFY2(text.contains(R"(d=@Variant(\0\0\0\x7f\0\0\0\xeQList<double>\0?\xf8\0\0\0\0\0\0))"), text);
        QVERIFY2(text.contains(R"(i=@Variant(\0\0\0\x7f\0\0\0\vQList<int>\0\0\0\0\a))"), text);
        QVERIFY2(text.contains(R"(p=@Variant(\0\0\0\x7f\0\0\0\xfQList<QPointF>\0?\xf0\0\0\0\0\0\0@\0\0\0\0\0\0\0))"),
                 text);
    }

    void doublesReadFromText()
    {
        // The trailing space must not produce a fourth number, and 3e3 has to be read as 3000, so
        // the expected list has exactly three entries.
        const QVariant text(QStringLiteral("1.5 -2 3e3 "));
        // The result is not used: the store is created for what its start sets up, before the
        // variant is converted to a list.
        MySettings::instance();
        QCOMPARE(text.value<QList<double>>(), (QList<double>{1.5, -2, 3000}));
        QCOMPARE(QVariant::fromValue(QList<double>{1.5, 2}).toString(), doublesToTextG({1.5, 2}));
    }

    void backupCopiesFileOwnerOnly()
    {
        MySettings& store = MySettings::instance();
        store.setValue("a", 1);
        store.sync();
        // A fixed time makes the file name predictable: 5 March 2024, 12:00:07 becomes
        // settings_2024-03-05_12-00-07_backup.ini, with zeros filled in.
        const QDateTime when(QDate(2024, 3, 5), QTime(12, 0, 7));
        const QString path = store.backupSettingsFile(when);
        QCOMPARE(path, m_home->path() + "/.varnix/settings_2024-03-05_12-00-07_backup.ini");
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile original(store.settingsFilePath());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        // Qt reports the rights of the current user in addition to those of the owner. They are
        // masked out, so that what remains must be exactly read and write for the owner and
        // nothing for group or others.
        QCOMPARE(copy.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void secondBackupInSameSecondKeepsFirst()
    {
        MySettings& store = MySettings::instance();
        store.setValue("a", 1);
        store.sync();
        const QDateTime when(QDate(2024, 3, 5), QTime(12, 0, 7));
        const QString first = store.backupSettingsFile(when);
        QVERIFY(!first.isEmpty());
        store.setValue("a", 2);
        store.sync();
        // The same time gives the same file name, which is taken by now. The store refuses with an
        // empty path instead of overwriting, so the first copy still holds 1 and not 2.
        QCOMPARE(store.backupSettingsFile(when), QString());
        QSettings copy(first, QSettings::IniFormat);
        QCOMPARE(copy.value("a").toInt(), 1);
        const QStringList backups = store.settingsDir.entryList({"settings_*_backup.ini"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
    }

    void backupWithoutSettingsFileMakesNothing()
    {
        MySettings& store = MySettings::instance();
        // The store creates an empty owner-only file at start; without any file there is nothing to copy.
        QCOMPARE(QFileInfo(store.settingsFilePath()).size(), 0);
        // The file has to be removed after the store is up, because the start itself creates it.
        QVERIFY(QFile::remove(store.settingsFilePath()));
        QCOMPARE(store.backupSettingsFile(), QString());
    }

    void translationPath_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<QString>("expected"); // relative to the translations folder, "" = none
        // The refused names from here down mostly come with userFile set, so a catalogue is put in
        // place where possible and the empty result is not just due to a missing file.
        QTest::newRow("en loads nothing") << "en" << true << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("user catalogue") << "de" << true << "varnix_de.qm";
        // The underscore and capital letters of a region code have to pass the same check that
        // turns away dots, slashes and digits.
        QTest::newRow("region code") << "pt_BR" << true << "varnix_pt_BR.qm";
        QTest::newRow("none anywhere") << "qq" << false << "";
        QTest::newRow("parent folder") << "../../x" << true << "";
        QTest::newRow("slash") << "de/x" << true << "";
        QTest::newRow("dot") << "de.qm" << true << "";
        QTest::newRow("digits") << "de1" << true << "";
    }
    void translationPath()
    {
        QFETCH(QString, language);
        QFETCH(bool, userFile);
        QFETCH(QString, expected);
        MySettings& store = MySettings::instance();
        if (userFile) {
            // Also place a file where a path that escapes would point.
            QDir(m_home->path()).mkpath(".varnix/translations/varnix_de");
            // With "de/x" the first name becomes varnix_de/x.qm, which is why the folder varnix_de
            // was made above. With "../../x" the path shortens to x.qm in the translations folder,
            // which the second name covers. An open that fails is ignored, since not every such
            // name can be created.
            for (const QString& name : {"varnix_" + language + ".qm", QStringLiteral("x.qm")}) {
                QFile f(store.translationsDir.absoluteFilePath(name));
                if (f.open(QIODevice::WriteOnly))
                    f.write("x");
            }
        }
        const QString got = store.translationFilePath(language);
        // An empty expectation stands for an empty path; passing it to absoluteFilePath() would
        // give the folder instead.
        QCOMPARE(got, expected.isEmpty() ? QString() : store.translationsDir.absoluteFilePath(expected));
    }

    void builtInCatalogueIsFallback()
    {
        MySettings& store = MySettings::instance();
        const QStringList builtIn = QDir(":/translations").entryList({"varnix_*.qm"});
        // A build without catalogues in its resources has nothing to fall back to, so the test is
        // skipped rather than failed.
        if (builtIn.isEmpty())
            QSKIP("no compiled-in catalogues");
        // Cuts the language out of the file name: "varnix_de.qm" loses its first 7 characters,
        // giving "de.qm", and then its last 3, giving "de".
        const QString language = builtIn.first().mid(7).chopped(3);
        QCOMPARE(store.translationFilePath(language), ":/translations/" + builtIn.first());
        QFile user(store.translationsDir.absoluteFilePath(builtIn.first()));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.close();
        // The user's file is empty, yet it wins over the built-in one: the path is chosen by the
        // file's presence, not by its content.
        QCOMPARE(store.translationFilePath(language), user.fileName());
    }

    void brokenCatalogueIsLogged()
    {
        MySettings& store = MySettings::instance();
        QFile broken(store.translationsDir.absoluteFilePath("varnix_de.qm"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a catalogue");
        broken.close();
        store.setValue("UserSetting/comboBox_settings_language", "de");
        // The catalogue exists, so the path lookup accepts it and the failure shows only on
        // loading. It is logged with the file name, and loadTranslation() returns normally.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error loading translation .*varnix_de.qm"));
        store.loadTranslation();
    }

    void diskSpaceThreshold_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("low");
        const qint64 mib = qint64(1) << 20;
        // The limit itself still counts as enough; 1024 MiB is 1073741824 bytes, and the row with
        // one byte less is already low.
        QTest::newRow("exactly 1024 MiB") << 1024 * mib << false;
        QTest::newRow("1023.9 MiB") << qint64(1023.9 * double(mib)) << true;
        QTest::newRow("one byte short of 1 GiB") << 1024 * mib - 1 << true;
        QTest::newRow("empty") << qint64(0) << true;
        QTest::newRow("plenty") << 500 * 1024 * mib << false;
        // A negative size means that the free space could not be found out, which must not raise a
        // warning, although it is below the limit as a number.
        QTest::newRow("unknown") << qint64(-1) << false;
    }
    void diskSpaceThreshold()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, low);
        QCOMPARE(MySettings::isDiskSpaceLow(bytes), low);

        QStringList shown;
        int cleanups = 0;
        // The presenter captures locals by reference, so the previous one is put back before the
        // comparisons below: a failing QCOMPARE leaves the function at once and would skip the
        // restoring. The cleanup tool needs no such care, as cleanup() resets it.
        const MessagePresenter previous
            = setMessagePresenter([&](MessageKind, const QString&, const QString& text, QWidget*) { shown << text; });
        MySettings::diskCleanupTool().set([&](QWidget*) { ++cleanups; });
        MySettings::instance().warnIfDiskSpaceLow(bytes);
        setMessagePresenter(previous);
        // One low reading gives one box and one call of the cleanup tool; with enough space
        // neither happens.
        QCOMPARE(cleanups, low ? 1 : 0);
        QCOMPARE(shown,
                 low ? QStringList{"Disk space is running low.\nFree some space or install a bigger storage."}
                     : QStringList{});
    }

    void clampPosition_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QSize box(100, 100);
        const QRect topPanel(0, 30, 800, 570);
        const QRect screen(0, 0, 800, 600);
        const int big = std::numeric_limits<int>::max();
        const int small = std::numeric_limits<int>::min();
        QTest::newRow("inside") << QPoint(10, 40) << box << topPanel << QPoint(10, 40);
        QTest::newRow("above a top panel") << QPoint(5, -20) << box << topPanel << QPoint(5, 30);
        // The last position that keeps the box visible is 800 - 100 = 700 across and 600 - 100 =
        // 500 down.
        QTest::newRow("beyond right and bottom") << QPoint(750, 580) << box << screen << QPoint(700, 500);
        QTest::newRow("negative x") << QPoint(-50, 10) << box << screen << QPoint(0, 10);
        QTest::newRow("left of a left panel") << QPoint(-50, 10) << box << QRect(40, 0, 760, 600) << QPoint(40, 10);
        QTest::newRow("far below") << QPoint(10, 5000) << box << screen << QPoint(10, 500);
        QTest::newRow("removed monitor on the right") << QPoint(2500, 300) << box << screen << QPoint(700, 300);
        QTest::newRow("monitor left of the primary")
            << QPoint(-3000, 10) << box << QRect(-1920, 0, 1920, 1080) << QPoint(-1920, 10);
        // The limit on the right, 800 - 900 = -100, lies left of the screen's own edge. The left
        // edge takes precedence, so the start of the window stays visible and its end is cut off.
        QTest::newRow("wider than screen") << QPoint(0, 0) << QSize(900, 100) << screen << QPoint(0, 0);
        QTest::newRow("wider than screen, off left") << QPoint(-300, 0) << QSize(900, 100) << screen << QPoint(0, 0);
        QTest::newRow("largest int") << QPoint(big, big) << box << topPanel << QPoint(700, 500);
        QTest::newRow("smallest int") << QPoint(small, small) << box << topPanel << QPoint(0, 30);
        // Position plus size exceeds the range of int here, so the limits cannot be checked by
        // adding the two as int. The size fits nowhere, which leaves the top left corner of the
        // available area.
        QTest::newRow("largest size") << QPoint(big, small) << QSize(big, big) << topPanel << QPoint(0, 30);
    }
    void clampPosition()
    {
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(MySettings::clampWindowPosition(position, size, available), expected);
    }

    void restoreWindow_data()
    {
        QTest::addColumn<bool>("alwaysProjects");
        QTest::addColumn<bool>("withBox");
        QTest::addColumn<int>("storedTab");
        QTest::addColumn<int>("expectedTab");
        QTest::newRow("stored tab") << false << true << 2 << 2;
        QTest::newRow("always PROJECTS") << true << true << 2 << 0;
        // The Misc page is built after the first screen: its stored state decides.
        QTest::newRow("stored tab, page not built") << false << false << 2 << 2;
        QTest::newRow("always PROJECTS, page not built") << true << false << 2 << 0;
    }
    void restoreWindow()
    {
        QFETCH(bool, alwaysProjects);
        QFETCH(bool, withBox);
        QFETCH(int, storedTab);
        QFETCH(int, expectedTab);
        MySettings& store = MySettings::instance();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        store.setValue("appVersion", "2.0.0");
        // Stored 500 pixels wider than the screen, so that the restore has to cut the width while
        // it keeps the height of 300.
        store.setValue("UISettings/windowSize", QSize(available.width() + 500, 300));
        store.setValue("UISettings/windowPosition", QPoint(20, 40));
        store.setValue("UISettings/tabMain", storedTab);

        QMainWindow window;
        auto* tabs = new QTabWidget(&window);
        window.setCentralWidget(tabs);
        for (int i = 0; i < 3; ++i)
            tabs->addTab(new QWidget, QString::number(i));
        // The two ways to learn the choice are kept apart: with the box nothing is stored under
        // its key, and without it only the stored check state exists. A restore that looked at
        // just one of them would fail a row.
        if (withBox) {
            auto* always = new QCheckBox(tabs->widget(2));
            always->setObjectName("checkBox_settings_alwaysStartInProjectsTab");
            always->setChecked(alwaysProjects);
        } else {
            store.setValue("UserSetting/checkBox_settings_alwaysStartInProjectsTab",
                           int(alwaysProjects ? Qt::Checked : Qt::Unchecked));
        }
        int tabSignals = 0;
        // Connected only after the pages were added, because adding the first page to a tab widget
        // emits this signal as well. The restore itself has to switch tabs silently.
        connect(tabs, &QTabWidget::currentChanged, this, [&] { ++tabSignals; });

        QTest::ignoreMessage(QtDebugMsg, "App version \"6.47.1\"");
        store.restoreMainWindow(&window, tabs);
        QCOMPARE(tabs->currentIndex(), expectedTab);
        QCOMPARE(tabSignals, 0);
        QCOMPARE(window.size(), QSize(available.width(), 300));
        // The window now fills the whole available width, so the stored x of 20 cannot be kept and
        // the clamped position is expected instead.
        QCOMPARE(window.pos(), MySettings::clampWindowPosition({20, 40}, window.size(), available));
        // The old version 2.0.0 stored above is replaced during the restore, not at exit.
        QCOMPARE(store.value("appVersion").toString(), QStringLiteral("6.47.1"));
    }

    // A geometry saved off each edge (or wrapped to the ends of int) comes back fully
    // visible, and the next exit stores that visible position.
    void restoreOffScreenGeometry_data()
    {
        QTest::addColumn<QPoint>("stored");
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const int big = std::numeric_limits<int>::max();
        const int small = std::numeric_limits<int>::min();
        QTest::newRow("above") << QPoint(a.x() + 10, a.y() - 400);
        // Each row lies fully outside: here the window would begin 400 pixels below the area, and
        // in the row above it would end 200 pixels over it, being 200 high.
        QTest::newRow("below") << QPoint(a.x() + 10, a.y() + a.height() + 400);
        QTest::newRow("left") << QPoint(a.x() - 900, a.y() + 10);
        QTest::newRow("right") << QPoint(a.x() + a.width() + 900, a.y() + 10);
        QTest::newRow("largest int") << QPoint(big, big);
        QTest::newRow("smallest int") << QPoint(small, small);
    }
    void restoreOffScreenGeometry()
    {
        QFETCH(QPoint, stored);
        MySettings& store = MySettings::instance();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        store.setValue("UISettings/windowSize", QSize(300, 200));
        store.setValue("UISettings/windowPosition", stored);
        QMainWindow window;
        // The tab widget may be null; then just the window's geometry and state are restored.
        store.restoreMainWindow(&window, nullptr);
        QCOMPARE(window.size(), QSize(300, 200));
        QVERIFY2(available.contains(QRect(window.pos(), window.size())),
                 qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));

        // Saves the corrected position over the stored one, so that the next start does not begin
        // from the bad value again.
        store.saveOnExit(&window, nullptr, std::nullopt);
        QSettings file(store.settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(file.value("UISettings/windowPosition").toPoint(), window.pos());
        QCOMPARE(file.value("UISettings/windowSize").toSize(), QSize(300, 200));
    }

    void unreadableFileIsKeptAndDefaultsUsed_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::newRow("open section") << QByteArray("[UISettings\ntabMain=2\n");
        // Its sections are parsed lazily: the error would show only at the first save.
        QTest::newRow("cut off in a key") << QByteArray("[General]\nappVersion=6.47.1\n\n[UISettings]\ntabM");
    }
    void unreadableFileIsKeptAndDefaultsUsed()
    {
        QFETCH(QByteArray, broken);
        QDir(m_home->path()).mkpath(".varnix");
        {
            QFile file(m_home->path() + "/.varnix/settings.ini");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        QStringList errors;
        // Has to be in place before the store is created, because the broken file is reported
        // during the start.
        const MessagePresenter previous
            = setMessagePresenter([&](MessageKind kind, const QString&, const QString& text, QWidget*) {
                  if (kind == MessageKind::Error)
                      errors << text;
              });
        MySettings& store = MySettings::instance();
        setMessagePresenter(previous);
        QCOMPARE(errors.size(), 1);
        // In the second row appVersion stands complete before the damage, yet it is dropped too: a
        // file with an error is not used in part.
        QVERIFY(store.allKeys().isEmpty());

        const QStringList backups = store.settingsDir.entryList({"settings_*_backup.ini"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QFile copy(store.settingsDir.absoluteFilePath(backups.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy has to match byte for byte, damage included, so that the user can still rescue
        // settings by hand. The message names this copy.
        QCOMPARE(copy.readAll(), broken);
        QVERIFY(errors.first().contains(backups.first()));

        store.setValue("UISettings/tabMain", 1);
        // The write succeeds: no false "Cannot write" at exit, now or at a later exit.
        QStringList exitErrors;
        const MessagePresenter before = setMessagePresenter(
            [&](MessageKind, const QString&, const QString& text, QWidget*) { exitErrors << text; });
        // Exits twice in one store, with a change in between, so that an error remembered from
        // reading the broken file would show at either save.
        store.saveOnExit(nullptr, nullptr, std::nullopt);
        store.setValue("UISettings/tabMain", 1);
        store.saveOnExit(nullptr, nullptr, std::nullopt);
        setMessagePresenter(before);
        QCOMPARE(exitErrors, QStringList());
        MySettings::destroyInstance();
        QSettings file(m_home->path() + "/.varnix/settings.ini", QSettings::IniFormat);
        QCOMPARE(file.status(), QSettings::NoError);
        QCOMPARE(file.value("UISettings/tabMain").toInt(), 1);
    }

    void oversizedFileIsMovedAside()
    {
        QDir(m_home->path()).mkpath(".varnix");
        const QString path = m_home->path() + "/.varnix/settings.ini";
        // One byte over the cap is the smallest size that has to be refused.
        const qint64 size = MySettings::settingsFileSizeCap + 1;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[UISettings]\ntabMain=2\n");
            QVERIFY(file.resize(size)); // sparse: never read
        }
        MessageCapture boxes;
        MySettings& store = MySettings::instance();
        QCOMPARE(boxes.errorCount(), 1);
        QVERIFY2(boxes.lastText().contains("too large"), qPrintable(boxes.lastText()));
        // The file begins with a valid tabMain entry, so its absence shows that nothing was taken
        // from the oversized file.
        QVERIFY(!store.contains("UISettings/tabMain"));
        const QStringList backups = store.settingsDir.entryList({"settings_*_backup.ini"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The full size is still there, so the file was put aside whole and not shortened. The new
        // file written below is tiny by comparison.
        QCOMPARE(QFileInfo(store.settingsDir.absoluteFilePath(backups.first())).size(), size);
        QVERIFY(boxes.lastText().contains(backups.first()));
        store.setValue("UISettings/tabMain", 1);
        MySettings::destroyInstance();
        QVERIFY(QFileInfo(path).size() < 1000);
    }

    void settingsFileIsOwnerOnly()
    {
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Selects the bits for owner, group and others and leaves out those for the current user,
        // which Qt reports as well and which would upset the comparison.
        const QFileDevice::Permissions ownerGroupOther(0x7077);
        const QString path = m_home->path() + "/.varnix/settings.ini";
        MySettings::instance().setValue("UISettings/tabMain", 1);
        MySettings::destroyInstance();
        QCOMPARE(QFile::permissions(path) & ownerGroupOther, ownerOnly);

        // A file written readable for all by an earlier version is restricted at start.
        QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The value changes so that the file is written again: the rights must be narrow after
        // that save too, whether it reuses the file or replaces it.
        MySettings::instance().setValue("UISettings/tabMain", 2);
        MySettings::destroyInstance();
        QCOMPARE(QFile::permissions(path) & ownerGroupOther, ownerOnly);
    }

    void saveLeftoversRemoved()
    {
        const QDir data(m_home->path() + "/.varnix");
        QVERIFY(QDir().mkpath(data.absoluteFilePath("desktops")));
        QVERIFY(QDir().mkpath(data.absoluteFilePath("media")));
        QVERIFY(QDir().mkpath(data.absoluteFilePath("runs")));
        // A leftover is the name of a data file followed by a dot and six letters or digits, as a
        // save that was cut short leaves its temporary file.
        const QStringList leftovers{"settings.ini.Ab12Cd", "runVariables.xml.q1W2e3", "passwords.dat.zzzzzz",
                                    "desktops/desk.xml.A1b2C3", "media/3.jpg.XyZ123"};
        // Near misses: a suffix of five characters, one of three, and two names whose suffix fits
        // but whose folder or file type does not. The proper files settings.ini and desk.xml have
        // to stay as well.
        const QStringList kept{"settings.ini",       "settings.ini.Ab12C", "notes.txt.bak",
                               "runs/run.h5.Ab12Cd", "photo.png.Ab12Cd",   "desktops/desk.xml"};
        for (const QString& name : leftovers + kept) {
            QFile file(data.absoluteFilePath(name));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
            // The settings file needs readable content, since the store parses it at start; the
            // last check shows that this value survived the removal.
            file.write(name == "settings.ini" ? "[UISettings]\ntabMain=2\n" : "copy");
        }
        MySettings& store = MySettings::instance();
        // The list must hold all leftovers, so they were still there after the start: it is this
        // call that removes them, not the creation of the store.
        QStringList removed = store.removeSaveLeftovers();
        // Both lists are sorted, as the order in which folders are searched is not part of the
        // promise.
        removed.sort();
        QStringList expected;
        for (const QString& name : leftovers)
            expected << data.absoluteFilePath(name);
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(data.absoluteFilePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(data.absoluteFilePath(name)), qPrintable(name));
        QCOMPARE(store.value("UISettings/tabMain").toInt(), 2);
    }

    // The store reports why it cannot use the data folders instead of ending the process.
    void unusableDataFolder_data()
    {
        QTest::addColumn<QString>("homeSuffix"); // appended to the temporary home; "/proc" alone: read-only
        QTest::addColumn<QString>("runsAsFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing home") << "/missing"
                                      << ""
                                      << "does not exist";
        QTest::newRow("read-only home") << "/proc"
                                        << ""
                                        << "cannot be created";
        QTest::newRow("runs is a file") << ""
                                        << "runs"
                                        << "is not a folder";
    }
    void unusableDataFolder()
    {
        QFETCH(QString, homeSuffix);
        QFETCH(QString, runsAsFile);
        QFETCH(QString, expected);
        // "/proc" replaces the home altogether, while the other suffixes are appended to the
        // temporary one; an empty suffix gives that home itself.
        const QString home = homeSuffix == "/proc" ? homeSuffix : m_home->path() + homeSuffix;
        if (!runsAsFile.isEmpty()) {
            QVERIFY(QDir().mkpath(home + "/.varnix"));
            QFile file(home + "/.varnix/" + runsAsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // HOME is changed for the whole process, so it is put back before the checks below, which
        // leave the function when they fail.
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", home.toLocal8Bit());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^MySettings::MySettings\\(\\) "));
        // The text is copied out before the store is destroyed. Asking for it is safe to do on a
        // store whose start failed, as instance() still returns one.
        const QString error = MySettings::instance().startupError();
        MySettings::destroyInstance();
        qputenv("HOME", saved);
        QVERIFY2(error.contains(expected), qPrintable(error));
        // Checked after the store is gone, so neither its start nor its destructor may have
        // written settings into an unusable home.
        QVERIFY(!QFileInfo::exists(home + "/.varnix/settings.ini"));
    }

    void restoreMaximized()
    {
        MySettings& store = MySettings::instance();
        // Despite the key's name, the value 1 restores a maximized window, not a full-screen one.
        store.setValue("UISettings/windowFullscreen", 1);
        store.setValue("UISettings/windowPosition", QPoint(-20, -20));
        QMainWindow window;
        store.restoreMainWindow(&window, nullptr);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.pos(), MySettings::clampWindowPosition({-20, -20}, window.size(), available));
    }

    void restoreIgnoresNegativeSize()
    {
        MySettings& store = MySettings::instance();
        // One negative side makes the whole size unusable: the height of 300 is not taken over
        // alone, and the window keeps the 321 x 123 it had.
        store.setValue("UISettings/windowSize", QSize(-1, 300));
        QMainWindow window;
        window.resize(321, 123);
        store.restoreMainWindow(&window, nullptr);
        QCOMPARE(window.size(), QSize(321, 123));
    }

    void saveOnExitWritesStateAndClearsClosedDesktops()
    {
        MySettings& store = MySettings::instance();
        const QStringList names{"a.xml", "b.xml", "keep.txt"};
        // The same three files go into all three folders, so the checks below can tell both what
        // is removed (xml files) and where (the two folders for closed desktops, not the open
        // ones).
        for (QDir* dir : {&store.closedDesktopsDir, &store.closedAnalyzeDesktopsDir, &store.desktopsDir}) {
            for (const QString& name : names) {
                QFile f(dir->absoluteFilePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        QMainWindow window;
        auto* tabs = new QTabWidget(&window);
        tabs->addTab(new QWidget, "0");
        tabs->addTab(new QWidget, "1");
        tabs->setCurrentIndex(1);
        window.setCentralWidget(tabs);
        window.resize(400, 300);

        store.saveOnExit(&window, tabs, 42);

        QCOMPARE(store.closedDesktopsDir.entryList(QDir::Files), QStringList{"keep.txt"});
        QCOMPARE(store.closedAnalyzeDesktopsDir.entryList(QDir::Files), QStringList{"keep.txt"});
        QCOMPARE(store.desktopsDir.entryList(QDir::Files).size(), 3);

        QSettings file(store.settingsFilePath(), QSettings::IniFormat); // written to disk
        // Compares the shape and not the time, which the test cannot know; the year has two
        // digits.
        QVERIFY(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(file.value("saveDate").toString())
                    .hasMatch());
        QCOMPARE(file.value("UISettings/windowSize").toSize(), QSize(400, 300));
        QCOMPARE(file.value("UISettings/windowFullscreen").toInt(), 0);
        QCOMPARE(file.value("UISettings/tabMain").toInt(), 1);
        QCOMPARE(file.value("UISettings/lastProjectId").toInt(), 42);
        QVERIFY(file.contains("UISettings/windowPosition"));
    }

    void saveOnExitWithoutProject()
    {
        MySettings& store = MySettings::instance();
        store.saveOnExit(nullptr, nullptr, std::nullopt);
        // Without a project the key is left out rather than written with a made-up number, while
        // the rest of the exit data, such as the date, is still saved.
        QVERIFY(!store.contains("UISettings/lastProjectId"));
        QVERIFY(store.contains("saveDate"));
    }

    void channelSetupLoadersInOrder()
    {
        QStringList calls;
        // The hooks are filled before the store is created and append to one list, which therefore
        // records the order of the calls along with their arguments.
        MySettings::ChannelSetupHooks& hooks = MySettings::channelSetupHooks();
        hooks.initDescriptor.set([&] { calls << "init"; });
        hooks.loadLive.set([&](const QString& file, const QString& def) { calls << "live " + file + " " + def; });
        hooks.loadAnalyze.set([&](const QString& file, const QString& def) { calls << "analyze " + file + " " + def; });
        MySettings& store = MySettings::instance();
        store.loadChannelSetups();
        const QString dir = store.settingsDir.absolutePath();
        // The descriptor comes before both loaders, and live setups before analysis ones. Each
        // loader gets the user's file first and the built-in resource as its default second.
        QCOMPARE(calls,
                 (QStringList{"init", "live " + dir + "/runVariables.xml :/resources/runVariables.xml",
                              "analyze " + dir + "/analyzeVariables.xml :/resources/analyzeVariables.xml"}));
    }

    void metaTypeRegistrationHook()
    {
        // Static, because the registered function is called by every store created later in this
        // process, long after this test's locals are gone.
        static int runs = 0; // the registration stays for the rest of the process
        MySettings::addMetaTypeRegistration([] { ++runs; });
        // Adding a registration does not run it; that happens when a store is created, and again
        // for the next one, hence 2 at the end.
        QCOMPARE(runs, 0);
        MySettings::instance();
        QCOMPARE(runs, 1);
        QVERIFY(QMetaType::fromName("uint8_t").isValid());
        QVERIFY(QMetaType::fromName("QVector<QPointF>").isValid());
        QVERIFY(QMetaType::fromName("int64_t").isValid());
        MySettings::destroyInstance();
        MySettings::instance();
        QCOMPARE(runs, 2);
    }

    // The run subsystem's module adds its frame records to every store.
    void frameRecordTypesRegistered_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"freqFrame_t", "ainFrame_t", "canFrame_t", "QVector<canFrame_t>", "channelFrame_t"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void frameRecordTypesRegistered()
    {
        QFETCH(QString, name);
        // The lookup by name needs a store first, since the types are registered when one is
        // created. Settings files name the type of a list value, so an unregistered name could not
        // be read back.
        MySettings::instance();
        QVERIFY(QMetaType::fromName(name.toLatin1()).isValid());
    }

private:
    // Null between tests: init() sets it and cleanup() clears it after the store is gone.
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
};

// The moc include below is needed because the class with Q_OBJECT is declared in a source file and
// not in a header.
VARNIX_TEST_MAIN(TstSettings)
#include "tst_settings.moc"
