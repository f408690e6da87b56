#include <QApplication>
#include <QMainWindow>

#include "lib/Globals.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    mainWindow = &window;
    window.show();
    const int rc = app.exec();
    mainWindow = nullptr;
    return rc;
}
