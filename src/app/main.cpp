#include <QLocale>
#include <QMainWindow>
#include <QTabWidget>

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/migration/SettingsMigration.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/AppIcons.h"

int main(int argc, char* argv[])
{
    QLocale::setDefault(QLocale::c());

    DynoApplication app(argc, argv);

    MySettings& settings = MySettings::instance();
    AppColors::init(settings.value(QStringLiteral("UserSetting/checkBox_settings_darkMode"), false).toBool());
    AppFonts::init();

    switch (app.checkSingleInstance()) {
    case DynoApplication::InstanceCheck::OnlyInstance:
        break;
    case DynoApplication::InstanceCheck::OtherInstanceRunning: {
        const QString text = QStringLiteral("Only one instance of application can run!");
        qInfo() << text;
        showInfo(text);
        return 0;
    }
    case DynoApplication::InstanceCheck::Failed:
        showError(app.singleInstanceError());
        return 1;
    }

    Units::init();
    settings.initEnumTexts();
    SettingsMigration(settings).run();
    AppIcons::load();

    QMainWindow window;
    mainWindow = &window;
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget(tabs), QStringLiteral("PROJECTS"));
    tabs->addTab(new QWidget(tabs), QStringLiteral("ANALYZE"));
    tabs->addTab(new QWidget(tabs), QStringLiteral("SETTINGS"));
    window.setCentralWidget(tabs);
    window.setWindowTitle(QStringLiteral("varnix"));
    window.resize(1200, 800); // first start: no saved geometry yet
    settings.restoreMainWindow(&window, tabs);
    window.show();

    const int rc = app.exec();
    settings.saveOnExit(&window, tabs, std::nullopt);
    mainWindow = nullptr;
    return rc;
}
