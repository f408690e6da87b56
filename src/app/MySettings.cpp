#include "app/MySettings.h"

#include "lib/Globals.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "lib/fitting/PowerCorrection.h"
#include "lib/ValueLists.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMarginsF>
#include <QMetaType>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <cstdint>

namespace {

MySettings* g_instance = nullptr;

// Destroys the store at process end. It is built on the first instance() call,
// before the log opens, so the log closes before the store writes its last changes.
struct InstanceReaper
{
    ~InstanceReaper() { MySettings::destroyInstance(); }
};

const char* const versionText = "6.47.1";
const char* const backupStampFormat = "yyyy-MM-dd_hh-mm-ss";
const qint64 mebibyte = qint64(1) << 20;

} // namespace

// ---- global access -------------------------------------------------------------

MySettings& MySettings::instance()
{
    static InstanceReaper reaper;
    if (!g_instance)
        g_instance = new MySettings;
    return *g_instance;
}

bool MySettings::hasInstance()
{
    return g_instance != nullptr;
}

void MySettings::destroyInstance()
{
    MySettings* store = g_instance;
    g_instance = nullptr;
    delete store; // QSettings writes pending changes here
}

// ---- hooks ---------------------------------------------------------------------

MySettings::ChannelSetupHooks& MySettings::channelSetupHooks()
{
    static ChannelSetupHooks hooks;
    return hooks;
}

Hook<void(QWidget* parent)>& MySettings::diskCleanupTool()
{
    static Hook<void(QWidget * parent)> tool;
    return tool;
}

HookList<void()>& MySettings::metaTypeRegistrations()
{
    static HookList<void()> registrations;
    return registrations;
}

void MySettings::addMetaTypeRegistration(const HookList<void()>::Function& registration)
{
    if (!registration)
        return;
    metaTypeRegistrations().add(registration);
    if (g_instance)
        registration();
}

// ---- construction --------------------------------------------------------------

namespace {

// What checkedSettingsFilePath did with an oversized file, for the constructor to tell.
QString& oversizedSettingsMessage()
{
    static QString text;
    return text;
}

} // namespace

QString MySettings::checkedSettingsFilePath()
{
    const QString path = QDir(QDir::homePath()).absoluteFilePath(".varnix/settings.ini");
    oversizedSettingsMessage().clear();
    const QFileInfo info(path);
    // QSettings opens what it is given: a FIFO there would stop the start for good.
    const bool regular = RegularFile::isRegular(path);
    if (!info.exists() || (regular && info.size() <= settingsFileSizeCap))
        return path;
    const QString problem = regular
        ? QCoreApplication::translate("MySettings",
                                      "The settings file %1 is too large (%2 MiB, at most %3 MiB are read).")
              .arg(path)
              .arg(info.size() >> 20)
              .arg(settingsFileSizeCap >> 20)
        : QCoreApplication::translate("MySettings",
                                      "The settings file %1 is not a regular file (a FIFO, a device, a "
                                      "socket or a folder is not read).")
              .arg(path);
    // Reading it would freeze the start: keep it aside and start from defaults.
    const QString target = info.absoluteDir().absoluteFilePath(
        "settings_" + QDateTime::currentDateTime().toString(backupStampFormat)
        + (regular ? QStringLiteral("_backup.ini") : QStringLiteral("_set-aside.ini")));
    if (!QFileInfo::exists(target) && QFile::rename(path, target)) {
        if (regular)
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        oversizedSettingsMessage() = problem + QLatin1Char(' ')
            + QCoreApplication::translate("MySettings", "It was moved to %1; default settings are used.").arg(target);
        return path;
    }
    // Not movable: read nothing rather than freeze.
    oversizedSettingsMessage() = problem + QLatin1Char(' ')
        + QCoreApplication::translate("MySettings",
                                      "It cannot be moved aside. Default settings are used and not saved.");
    return QDir(QDir::homePath())
        .absoluteFilePath(regular ? QStringLiteral(".varnix/settings.ini.unreadable-too-large")
                                  : QStringLiteral(".varnix/settings.ini.unreadable-no-regular-file"));
}

MySettings::MySettings()
    : QSettings(checkedSettingsFilePath(), QSettings::IniFormat)
    , keyPrefix(QStringLiteral("UserSetting/"))
    , currentVersion(versionText)
{
    headerSaveTimer = new QTimer(this);
    headerSaveTimer->setSingleShot(true);
    headerSaveTimer->setInterval(500);
    fileWriteTimer = new QTimer(this);
    fileWriteTimer->setSingleShot(true);
    fileWriteTimer->setInterval(fileWriteDelayMs);
    connect(fileWriteTimer, &QTimer::timeout, this, &QSettings::sync);

    registerMetaTypes();
    createDataFolders();
    if (!m_startupError.isEmpty()) {
        qWarning().noquote() << "MySettings::MySettings()" << m_startupError;
        return; // the program ends; nothing is read or written
    }
    if (const QString oversized = oversizedSettingsMessage(); !oversized.isEmpty())
        showError(oversized);
    keepUnreadableFile();
    restrictSettingsFile();
    // The compiled-in resources (":/resources/", ":/translations/") come with the
    // resource library that every target links; nothing to register at run time.
}

MySettings::~MySettings() = default;

bool MySettings::event(QEvent* event)
{
    // A write syncs two files to disk (the lock and the file) on the GUI thread:
    // after a run's insert it came between the insert and the first paint.
    // QSettings asks again only after a write, so the delay counts from the
    // first change; the destructor writes what is still pending.
    if (event->type() == QEvent::UpdateRequest) {
        if (!fileWriteTimer->isActive())
            fileWriteTimer->start();
        return true;
    }
    return QSettings::event(event);
}

void MySettings::registerMetaTypes()
{
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<int8_t>("int8_t");
    qRegisterMetaType<int16_t>("int16_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<int64_t>("int64_t");

    // Frame records and other types of later subsystems.
    metaTypeRegistrations()();

    qRegisterMetaType<QPoint>("QPoint");
    qRegisterMetaType<QList<QPointF>>("QVector<QPointF>");
    qRegisterMetaType<QList<double>>("QVector<double>");
    if (!QMetaType::hasRegisteredConverterFunction<QList<double>, QString>())
        QMetaType::registerConverter<QList<double>, QString>(&doublesToTextG);
    if (!QMetaType::hasRegisteredConverterFunction<QString, QList<double>>())
        QMetaType::registerConverter<QString, QList<double>>(&doublesFromString);
    qRegisterMetaType<QList<int>>("QVector<int>");
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QMarginsF>("QMarginsF");
}

void MySettings::createDataFolders()
{
    const QString home = QDir::homePath();
    settingsDir = QDir(home);
    if (!QFileInfo(home).isDir()) {
        m_startupError = tr("The home folder %1 does not exist.").arg(home);
        return;
    }
    if (!settingsDir.cd(".varnix")) {
        qDebug() << "Home dir" << settingsDir.absolutePath();
        if (!ensureDirectory(settingsDir, ".varnix"))
            return;
    }
    // Settings, backups and the log are written here.
    if (!QFileInfo(settingsDir.absolutePath()).isWritable()) {
        m_startupError = tr("The data folder %1 is not writable.").arg(settingsDir.absolutePath());
        return;
    }

    const struct
    {
        QDir* dir;
        const char* name;
    } folders[] = {{&runsDir, "runs"},
                   {&mediaDir, "media"},
                   {&desktopsDir, "desktops"},
                   {&closedDesktopsDir, "closedDesktops"},
                   {&analyzeDesktopsDir, "desktops_analyze"},
                   {&closedAnalyzeDesktopsDir, "closedDesktops_analyze"},
                   {&translationsDir, "translations"}};
    for (const auto& folder : folders) {
        QDir dir = settingsDir;
        if (!ensureDirectory(dir, QString::fromLatin1(folder.name)))
            return;
        *folder.dir = dir;
    }
    // Kept by name only: the save dialogs start in "saved", the report editor reads "report".
    for (const char* name : {"saved", "report"}) {
        QDir dir = settingsDir;
        if (!ensureDirectory(dir, QString::fromLatin1(name)))
            return;
    }

    runsStorage.setPath(runsDir.absolutePath());

    settingsDir.mkdir("log"); // the application object reports its own log trouble
}

bool MySettings::ensureDirectory(QDir& dir, const QString& name)
{
    const QDir parent = dir;
    if (dir.cd(name))
        return true;
    const QString path = parent.absoluteFilePath(name);
    if (QFileInfo::exists(path))
        m_startupError = tr("%1 is not a folder.").arg(path);
    else if (!dir.mkdir(name) || !dir.cd(name))
        m_startupError = tr("The folder %1 cannot be created.").arg(path);
    else
        return true;
    return false;
}

void MySettings::keepUnreadableFile()
{
    // The file's sections are parsed on first use only, so a cut-off file would
    // show its error at the first save: parse them all now.
    allKeys();
    if (status() != QSettings::FormatError)
        return;
    m_loadedWithFormatError = true;
    // Keep what the user had before the store writes over it, then start from defaults.
    const QString copy = backupSettingsFile();
    clear();
    if (copy.isEmpty())
        showError(tr("The settings file %1 cannot be read and no copy of it could be made. "
                     "Default settings are used.")
                      .arg(settingsFilePath()));
    else
        showError(tr("The settings file %1 cannot be read. It was copied to %2; default settings are used.")
                      .arg(settingsFilePath(), copy));
}

void MySettings::restrictSettingsFile()
{
    // The file holds the access-control password hash: owner-only, like its backups.
    // An atomic save keeps the permissions of the file it replaces, so a first
    // file is created owner-only before anything is written.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString path = fileName();
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    if (QFileInfo::exists(path) && QFile::permissions(path) != ownerOnly && !QFile::setPermissions(path, ownerOnly))
        qWarning().noquote() << "void MySettings::restrictSettingsFile()"
                             << "cannot make the settings file owner-only" << path;
}

QStringList MySettings::removeSaveLeftovers()
{
    // An atomic save writes "<file>.XXXXXX" and renames it; files of ours end in these.
    static const QRegularExpression leftover(QStringLiteral("^.+\\.(?:ini|xml|dat|key|jpg|txt)\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    for (const QDir* dir :
         {&settingsDir, &desktopsDir, &closedDesktopsDir, &analyzeDesktopsDir, &closedAnalyzeDesktopsDir, &mediaDir}) {
        if (dir->path().isEmpty() || dir->path() == QLatin1String("."))
            continue;
        const QStringList names = dir->entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names) {
            if (!leftover.match(name).hasMatch())
                continue;
            const QString path = dir->absoluteFilePath(name);
            if (QFile::remove(path)) {
                qDebug().noquote() << "QStringList MySettings::removeSaveLeftovers()"
                                   << "removed the leftover of an interrupted save" << path;
                removed << path;
            }
        }
    }
    return removed;
}

// ---- channel setups ------------------------------------------------------------

void MySettings::loadChannelSetups()
{
    const ChannelSetupHooks& hooks = channelSetupHooks();
    hooks.initDescriptor();
    hooks.loadLive(settingsDir.absoluteFilePath("runVariables.xml"), QStringLiteral(":/resources/runVariables.xml"));
    hooks.loadAnalyze(settingsDir.absoluteFilePath("analyzeVariables.xml"),
                      QStringLiteral(":/resources/analyzeVariables.xml"));
}

void MySettings::finishChannelSetups()
{
    channelSetupHooks().finishLoads();
}

// ---- backup --------------------------------------------------------------------

QString MySettings::settingsFilePath() const
{
    return QDir(QDir::homePath()).absoluteFilePath(".varnix/settings.ini");
}

QString MySettings::backupSettingsFile(const QDateTime& when)
{
    const QDir dataDir(QDir(QDir::homePath()).absoluteFilePath(".varnix"));
    const QString target = dataDir.absoluteFilePath("settings_" + when.toString(backupStampFormat) + "_backup.ini");
    if (QFileInfo::exists(target))
        return QString(); // one copy per second: the first one stays

    QByteArray content;
    if (!RegularFile::read(settingsFilePath(), &content))
        return QString();

    // The copy holds the same data as the settings file: readable by the owner only.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(content) != content.size() || !out.commit())
        return QString();
    return target;
}

// ---- translation ---------------------------------------------------------------

QTranslator& MySettings::translator()
{
    static QTranslator translator;
    return translator;
}

QString MySettings::translationFilePath(const QString& language) const
{
    if (language.isEmpty() || language == QLatin1String("en"))
        return QString();
    // A language code only: the name must not lead out of the catalogue folders.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z_]+$"));
    if (!code.match(language).hasMatch()) {
        qDebug() << Q_FUNC_INFO << "Invalid language code" << language;
        return QString();
    }
    const QString fileName = "varnix_" + language + ".qm";
    const QString userFile = translationsDir.absoluteFilePath(fileName);
    if (QFileInfo::exists(userFile))
        return userFile;
    const QString builtIn = QDir(QStringLiteral(":/translations")).filePath(fileName);
    if (QFileInfo::exists(builtIn))
        return builtIn;
    return QString();
}

void MySettings::loadTranslation()
{
    const QString key = QStringLiteral("UserSetting/comboBox_settings_language");
    if (!contains(key))
        return;
    const QString path = translationFilePath(value(key).toString());
    if (path.isEmpty())
        return;
    if (translator().load(path)) {
        if (QCoreApplication::instance())
            QCoreApplication::installTranslator(&translator());
    } else {
        qDebug() << "Error loading translation" << path;
    }
}

// ---- disk space ----------------------------------------------------------------

bool MySettings::isDiskSpaceLow(qint64 availableBytes)
{
    if (availableBytes < 0)
        return false; // unknown, not low
    return availableBytes / mebibyte <= 1023;
}

void MySettings::checkDiskSpace()
{
    runsStorage.refresh();
    if (!runsStorage.isValid()) {
        qDebug() << Q_FUNC_INFO << "No storage information for" << runsDir.absolutePath();
        return;
    }
    warnIfDiskSpaceLow(runsStorage.bytesAvailable());
}

void MySettings::warnIfDiskSpaceLow(qint64 availableBytes)
{
    if (!isDiskSpaceLow(availableBytes))
        return;
    QWidget* parent = mainWindow;
    showInfo(tr("Disk space is running low.\nFree some space or install a bigger storage."), parent);
    diskCleanupTool()(parent);
}

// ---- main window ---------------------------------------------------------------

namespace {

// The start of a span of `length` placed at `start`, moved onto [first, first + room).
// A span longer than the room starts at `first`. 64-bit: stored values may be any int.
int clampSpanStart(int start, int length, int first, int room)
{
    const qint64 last = qint64(first) + room - qMax(length, 0);
    return int(qMax<qint64>(first, qMin<qint64>(start, last)));
}

} // namespace

QPoint MySettings::clampWindowPosition(QPoint position, QSize size, const QRect& available)
{
    // The whole window on the screen, whichever edge it left (a removed monitor, a panel).
    return QPoint(clampSpanStart(position.x(), size.width(), available.x(), available.width()),
                  clampSpanStart(position.y(), size.height(), available.y(), available.height()));
}

bool MySettings::checkBoxChecked(const QObject* root, const QString& name, bool absent) const
{
    if (root)
        if (const auto* box = root->findChild<QCheckBox*>(name))
            return box->isChecked();
    // Stored as the box's check state.
    return value(keyPrefix + name, absent).toBool();
}

void MySettings::restoreMainWindow(QMainWindow* window, QTabWidget* mainTabs)
{
    if (window) {
        const QPoint position = value("UISettings/windowPosition", QPoint(0, 0)).toPoint();
        QScreen* screen = QGuiApplication::screenAt(position);
        if (!screen) {
            const QList<QScreen*> screens = QGuiApplication::screens();
            if (screens.isEmpty())
                qFatal("No screen available");
            screen = screens.first();
        }
        const QRect available = screen->availableGeometry();

        if (value("UISettings/windowFullscreen").toBool()) {
            window->showMaximized();
        } else {
            const QSize size = value("UISettings/windowSize").toSize();
            if (size.width() >= 0 && size.height() >= 0)
                window->resize(qMin(size.width(), available.width()), qMin(size.height(), available.height()));
        }
        window->move(clampWindowPosition(position, window->size(), available));

        if (mainTabs) {
            const QSignalBlocker blocker(mainTabs);
            if (checkBoxChecked(window, QStringLiteral("checkBox_settings_alwaysStartInProjectsTab"), false))
                mainTabs->setCurrentIndex(0);
            else
                mainTabs->setCurrentIndex(value("UISettings/tabMain").toInt());
        }
    }

    // Unchanged, it is not written: every write rewrites settings.ini.
    if (value("appVersion").toString() != currentVersion.text())
        setValue("appVersion", currentVersion.text());
    qDebug() << "App version" << currentVersion.text();
}

void MySettings::saveOnExit(QMainWindow* window, QTabWidget* mainTabs, std::optional<int> lastProjectId)
{
    setValue("saveDate", QDateTime::currentDateTime().toString("yy-MM-dd hh:mm:ss"));
    if (window) {
        setValue("UISettings/windowPosition", window->pos());
        setValue("UISettings/windowSize", window->geometry().size());
        setValue("UISettings/windowFullscreen", window->isMaximized() ? 1 : 0);
    }
    if (mainTabs)
        setValue("UISettings/tabMain", mainTabs->currentIndex());
    if (lastProjectId)
        setValue("UISettings/lastProjectId", *lastProjectId);

    sync();
    // A format error stays in status() from the load although the write succeeded.
    const bool failed
        = status() == QSettings::AccessError || (status() == QSettings::FormatError && !m_loadedWithFormatError);
    if (failed)
        showError(tr("Cannot write the settings file %1").arg(settingsFilePath()));

    for (QDir* dir : {&closedDesktopsDir, &closedAnalyzeDesktopsDir}) {
        const QStringList files = dir->entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden);
        for (const QString& file : files)
            dir->remove(file);
    }
}

void MySettings::setDeviceCode(quint8 code)
{
    if (enumerationTexts.size() <= EnumDeviceCodes)
        initEnumTexts();
    const QString text = enumText(EnumDeviceCodes, code);
    if (text.isEmpty()) {
        qDebug() << Q_FUNC_INFO << "unknown device code" << int(code);
        return;
    }
    setValue("deviceCode", text);
    qDebug() << "device code" << text;
}

// ---- enumeration texts ---------------------------------------------------------

void MySettings::initEnumTexts()
{
    enumerationTexts.clear();

    // EnumCorrectionStandards: power-correction standards (names of standards, never translated)
    enumerationTexts.append(powerCorrectionStandardNames());
    // EnumConnectionKinds
    enumerationTexts.append({"-", "USB / Serial", "Bluetooth", "USB / FT2xx"});
    // EnumRunModes
    enumerationTexts.append({"-", tr("inertia"), tr("manual"), tr("steady"), tr("ramp"), tr("acc."), tr("road"),
                             tr("advanced"), tr("ramp"), tr("sequence"), tr("MOI calib."), tr("custom acc."),
                             tr("custom torque"), tr("sim"), tr("log")});
    // EnumDeviceCodes: controller device codes
    enumerationTexts.append({"Vexo1", "Vexo1E4", "Vexo1L", "Vexo2", "Vexo2L"});
    // EnumSpeedModes
    enumerationTexts.append({tr("Road speed mode"), tr("Engine speed mode")});
    // EnumDisplayRangeModes: automatic display range selection modes
    enumerationTexts.append(
        {tr("Top speed to local minimum backward"), tr("Top speed to local minimum forward"), tr("Whole run")});
    // EnumFractionOrTorque
    enumerationTexts.append({tr("Fraction"), tr("Torque")});
    Q_ASSERT(enumerationTexts.size() == EnumListCount);
}

QString MySettings::enumText(EnumList list, int value) const
{
    if (list < 0 || list >= enumerationTexts.size())
        return QString();
    return enumerationTexts.at(list).value(value);
}
