#include "app/DynoApplication.h"

#include <QNetworkAccessManager>
#include <QSharedMemory>

DynoApplication *dynoApplication = nullptr;
QNetworkAccessManager *networkAccessManager = nullptr;
bool DynoApplication::devMode = false;
bool DynoApplication::testMode = false;
bool DynoApplication::noFanMode = false;
bool DynoApplication::midiPlayerMode = false;

bool DynoApplication::parseCommandLine(const QStringList &, Options *, QString *) { return true; }

DynoApplication::DynoApplication(int &argc, char **argv, const QString &)
    : QApplication(argc, argv)
{
    dynoApplication = this;
}

DynoApplication::~DynoApplication()
{
    dynoApplication = nullptr;
}

DynoApplication::InstanceCheck DynoApplication::checkSingleInstance() { return InstanceCheck::OnlyInstance; }
bool DynoApplication::isOnlyInstance() { return checkSingleInstance() == InstanceCheck::OnlyInstance; }
bool DynoApplication::eventFilter(QObject *watched, QEvent *event) { return QApplication::eventFilter(watched, event); }
