#pragma once
// The one store of user preferences and machine configuration over
// "~/.varnix/settings.ini", plus the data folders below ".varnix".
//
// Access: MySettings::instance() builds the store on first use from the
// HOME of that moment and keeps it until process end. Tests point HOME at a
// TestUtil::TemporaryHome first, then use instance(); MySettings::destroyInstance()
// writes and drops the store so the next instance() reads the (new) HOME again.
//
// The editor binding adds its members to this class from its own source files
// (see the marked section below); the store itself only owns the header timer.

#include <QDateTime>
#include <QDir>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "lib/AppVersion.h"


class QHeaderView;
class QMainWindow;
class QTabWidget;
class QTimer;
class QTranslator;
class QWidget;

class MySettings : public QSettings
{
    Q_OBJECT

public:
    // ---- global access ---------------------------------------------------
    static MySettings &instance();
    static bool hasInstance();
    // Writes pending changes and destroys the store (tests, process end).
    static void destroyInstance();

    ~MySettings() override;

    // ---- hooks of later subsystems ---------------------------------------
    // Channel-setup tables: `initDescriptor` builds their field table, the two
    // loaders read a table from (file in the data folder, built-in default).
    struct ChannelSetupHooks
    {
        std::function<void()> initDescriptor;
        std::function<void(const QString &filePath, const QString &defaultPath)> loadLive;
        std::function<void(const QString &filePath, const QString &defaultPath)> loadAnalyze;
    };
    static void setChannelSetupHooks(const ChannelSetupHooks &hooks);
    // The disk clean-up dialog, run modally over `parent`.
    static void setDiskCleanupTool(const std::function<void(QWidget *parent)> &tool);
    // Extra meta-type registrations (frame records and the like); run by every
    // store construction, or at once when a store already exists.
    static void addMetaTypeRegistration(const std::function<void()> &registration);

    // ---- operations ------------------------------------------------------
    void ensureDirectory(QDir &dir, const QString &name);
    void loadChannelSetups();
    // Copies settings.ini to "settings_yyyy-MM-dd_hh-mm-ss_backup.ini" (owner-only).
    // Returns the path of the copy, or an empty text when none was made.
    QString backupSettingsFile(const QDateTime &when = QDateTime::currentDateTime());
    void loadTranslation();
    void checkDiskSpace();
    // The low-disk rule for a given free space: the warning and the clean-up tool.
    void warnIfDiskSpaceLow(qint64 availableBytes);
    // `mainTabs` may be null. The PROJECTS-tab preference is read from the
    // window's check box "checkBox_settings_alwaysStartInProjectsTab".
    void restoreMainWindow(QMainWindow *window, QTabWidget *mainTabs);
    // `lastProjectId` is not written when empty.
    void saveOnExit(QMainWindow *window, QTabWidget *mainTabs, std::optional<int> lastProjectId);
    void setDeviceCode(quint8 code);
    void initEnumTexts();

    // Text of an enumeration value; empty for an unknown list or value.
    QString enumText(int list, int value) const;

    // ---- helpers (pure; used by the operations above) --------------------
    QString settingsFilePath() const;
    // Path of the catalogue for `language`, or empty when none should load
    // ("en", a code with other characters than letters and "_", no file).
    QString translationFilePath(const QString &language) const;
    static bool isDiskSpaceLow(qint64 availableBytes);
    static QPoint clampWindowPosition(QPoint position, QSize size, const QRect &available);

    // ---- data ------------------------------------------------------------
    QList<QStringList> enumerationTexts; // 7 lists, filled by initEnumTexts
    bool restoreComboBoxesByText = false;
    QList<QPointer<QHeaderView>> pendingHeaderViews;
    QTimer *headerSaveTimer = nullptr; // single-shot; the header binding connects it
    QString keyPrefix;                 // "UserSetting/"
    AppVersion currentVersion;
    QDir settingsDir;
    QDir runsDir;
    QDir mediaDir;
    QDir desktopsDir;
    QDir closedDesktopsDir;
    QDir analyzeDesktopsDir;
    QDir closedAnalyzeDesktopsDir;
    QDir translationsDir;
    QStorageInfo runsStorage;

    // ---- editor binding ----------------------------------------------------
    // The binding of editors to keys declares its members and slots in this
    // section and defines them in its own source files.

private:
    MySettings();
    void registerMetaTypes();
    void createDataFolders();
    void keepUnreadableFile();
    static QTranslator &translator();
};
