#include "app/MySettings.h"

#include <QTimer>

MySettings &MySettings::instance()
{
    static MySettings *s = new MySettings;
    return *s;
}
bool MySettings::hasInstance() { return true; }
void MySettings::destroyInstance() {}
MySettings::MySettings() : QSettings(QDir::homePath() + "/.varnix/settings.ini", QSettings::IniFormat) {}
MySettings::~MySettings() = default;
void MySettings::setChannelSetupHooks(const ChannelSetupHooks &) {}
void MySettings::setDiskCleanupTool(const std::function<void(QWidget *)> &) {}
void MySettings::addMetaTypeRegistration(const std::function<void()> &) {}
void MySettings::ensureDirectory(QDir &, const QString &) {}
void MySettings::loadChannelSetups() {}
QString MySettings::backupSettingsFile() { return {}; }
void MySettings::loadTranslation() {}
void MySettings::checkDiskSpace() {}
void MySettings::restoreMainWindow(QMainWindow *, QTabWidget *) {}
void MySettings::saveOnExit(QMainWindow *, QTabWidget *, std::optional<int>) {}
void MySettings::setDeviceCode(quint8) {}
void MySettings::initEnumTexts() {}
QString MySettings::enumText(int, int) const { return {}; }
QString MySettings::settingsFilePath() const { return fileName(); }
QString MySettings::translationFilePath(const QString &) const { return {}; }
bool MySettings::isDiskSpaceLow(qint64) { return false; }
QPoint MySettings::clampWindowPosition(QPoint p, QSize, const QRect &) { return p; }
void MySettings::registerMetaTypes() {}
void MySettings::createDataFolders() {}
