/*
 * Starts the program: it sets locale and text codec, builds the application, checks for another
 * instance, then creates the modules and runs the main window until the event loop ends. The early
 * exits return before any module exists, so only a full run has to destroy them. The loop's status
 * becomes the exit code.
 */
#include <QLocale>
#include <QMessageBox>
#include <QTextCodec>
#include <QTimer>

#include <csignal>

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Modules.h"
#include "app/mainwindow/UnixSignalWatcher.h"
#include "lib/Tools.h"

int main(int argc, char* argv[])
{
    QLocale::setDefault(QLocale::c());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    DynoApplication app(argc, argv);

    DynoApplication::applyLookAndFeel();

    switch (app.checkSingleInstance()) {
    case DynoApplication::InstanceCheck::OnlyInstance:
        break;
    case DynoApplication::InstanceCheck::OtherInstanceRunning: {
        const QString text = QStringLiteral("Only one instance of application can run!");
        QMessageBox box;
        box.setText(text);
        qDebug() << text;
        // Closes the box after five seconds if nobody answers it.
        QTimer::singleShot(5000, &box, &QMessageBox::close);
        box.exec();
        return 0;
    }
    case DynoApplication::InstanceCheck::Failed:
        showError(app.singleInstanceError());
        return 1;
    }

    // Only now: another instance's save in progress would look like a leftover.
    MySettings::instance().removeSaveLeftovers();

    Modules::createObjects();
    int status = 0;
    {
        // The inner block destroys the watcher and then the window before destroyObjects() runs,
        // so neither outlives the modules.
        MainUI window;
        UnixSignalWatcher signalWatcher;
        QObject::connect(&signalWatcher, &UnixSignalWatcher::signal_unixSignal, &window, &MainUI::slot_unixSignal);
        signalWatcher.watch({SIGINT, SIGTERM});
        window.show();
        status = app.exec();
    }
    Modules::destroyObjects();
    return status;
}
