#include "app/MySettings.h"

#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ValueLists.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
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
    static Hook<void(QWidget* parent)> tool;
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

MySettings::MySettings()
    : QSettings(QDir(QDir::homePath()).absoluteFilePath(".varnix/settings.ini"), QSettings::IniFormat)
    , keyPrefix(QStringLiteral("UserSetting/"))
    , currentVersion(versionText)
{
    headerSaveTimer = new QTimer(this);
    headerSaveTimer->setSingleShot(true);
    headerSaveTimer->setInterval(500);

    registerMetaTypes();
    createDataFolders();
    keepUnreadableFile();
    // The compiled-in resources (":/resources/", ":/translations/") come with the
    // resource library that every target links; nothing to register at run time.
}

MySettings::~MySettings() = default;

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
    settingsDir = QDir(QDir::homePath());
    if (!settingsDir.cd(".varnix")) {
        qDebug() << "Home dir" << settingsDir.absolutePath();
        if (!settingsDir.mkdir(".varnix") || !settingsDir.cd(".varnix"))
            qFatal("Can't enter or create '.varnix' directory");
    }

    ensureDirectory(runsDir, "runs");
    ensureDirectory(mediaDir, "media");
    ensureDirectory(desktopsDir, "desktops");
    ensureDirectory(closedDesktopsDir, "closedDesktops");
    ensureDirectory(analyzeDesktopsDir, "desktops_analyze");
    ensureDirectory(closedAnalyzeDesktopsDir, "closedDesktops_analyze");
    ensureDirectory(translationsDir, "translations");

    runsStorage.setPath(runsDir.absolutePath());

    settingsDir.mkdir("log"); // the application object reports its own log trouble
}

void MySettings::ensureDirectory(QDir& dir, const QString& name)
{
    dir = settingsDir;
    if (!dir.cd(name)) {
        if (!dir.mkdir(name) || !dir.cd(name))
            qFatal("Can't enter or create '%s' directory", qPrintable(name));
    }
}

void MySettings::keepUnreadableFile()
{
    if (status() != QSettings::FormatError)
        return;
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

// ---- channel setups ------------------------------------------------------------

void MySettings::loadChannelSetups()
{
    const ChannelSetupHooks& hooks = channelSetupHooks();
    hooks.initDescriptor();
    hooks.loadLive(settingsDir.absoluteFilePath("runVariables.xml"), QStringLiteral(":/resources/runVariables.xml"));
    hooks.loadAnalyze(settingsDir.absoluteFilePath("analyzeVariables.xml"),
                      QStringLiteral(":/resources/analyzeVariables.xml"));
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

    QFile source(settingsFilePath());
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = source.readAll();
    source.close();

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

QPoint MySettings::clampWindowPosition(QPoint position, QSize size, const QRect& available)
{
    int x = position.x();
    int y = position.y();
    if (x + size.width() > available.right())
        x = available.right() - size.width();
    if (y + size.height() > available.bottom())
        y = available.bottom() - size.height();
    if (x < 0)
        x = 0;
    if (y < available.top())
        y = 2 * available.top(); // below a panel along the top edge
    return QPoint(x, y);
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
            const auto* always = window->findChild<QCheckBox*>("checkBox_settings_alwaysStartInProjectsTab");
            if (always && always->isChecked())
                mainTabs->setCurrentIndex(0);
            else
                mainTabs->setCurrentIndex(value("UISettings/tabMain").toInt());
        }
    }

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
    if (status() != QSettings::NoError)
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
    enumerationTexts.append({"-", "DIN 70020", "EC 95-1", "ISO 1585", "JIS D1001", "SAE J1349", "EEC 80/1269",
                             "SAE J607", "FOS", "ECE R85"});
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
