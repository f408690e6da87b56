/*
 * Sets up a result-screen desktop that is really shown, so that tests can add widgets by type
 * number and watch them paint. The host fills its type tables from a short-lived manager, the
 * desktop inside it creates the widgets, and the outer struct lays out, names and shows both
 * before a test gets hold of them. While updates are active a timer hands one monotonic time to
 * the result-screen widgets; otherwise a test calls slot_updateDisplays() itself.
 */
#include "ResultScreenTestDesktop.h"

#include "app/MySettings.h"
#include "desktops/MdiManager.h"
#include "desktops/resultscreen/AbstractRMdiWidget.h"
#include "desktops/resultscreen/RMdiBar.h"
#include "desktops/resultscreen/RMdiCommandButton.h"
#include "desktops/resultscreen/RMdiGauge.h"
#include "desktops/resultscreen/RMdiGaugeEngineSpeed.h"
#include "desktops/resultscreen/RMdiGaugeRoadSpeed.h"
#include "desktops/resultscreen/RMdiImage.h"
#include "desktops/resultscreen/RMdiIndicator.h"
#include "desktops/resultscreen/RMdiInputButton.h"
#include "desktops/resultscreen/RMdiInputSlider.h"
#include "desktops/resultscreen/RMdiInputSpinBox.h"
#include "desktops/resultscreen/RMdiNumber.h"
#include "desktops/resultscreen/RMdiOBDView.h"

#include <QVBoxLayout>
#include <QTest>

ResultScreenTestHost::ResultScreenTestHost(QWidget* parent)
    : QWidget(parent)
{
    // The manager lives for this constructor alone; the two lists are values, so they stay valid
    // after it is gone.
    const MdiManager manager(nullptr, 0);
    typeNames = manager.mdiTypeNames();
    typeKeys = manager.mdiTypeKeys();
}

ResultScreenTestMdi::ResultScreenTestMdi(QWidget* parent)
    : AbstractMdi(parent, 0)
{
    clock.start();
    updateTimer.setInterval(10);
    connect(&updateTimer, &QTimer::timeout, this, &ResultScreenTestMdi::slot_updateDisplays);
}

// The numbers have gaps: 4 to 7, 11 and 12 end in the default branch like an unknown number.
// createWidget() hands that null on and leaves the desktop unchanged.
AbstractRMdiWidget* ResultScreenTestMdi::buildWidget(int type, AbstractMdi* mdi)
{
    switch (type) {
    case 0:
        return new RMdiIndicator(mdi);
    case 1:
        return new RMdiNumber(mdi);
    case 2:
        return new RMdiBar(mdi);
    case 3:
        return new RMdiGauge(mdi);
    case 8:
        return new RMdiInputButton(mdi);
    case 9:
        return new RMdiInputSpinBox(mdi);
    case 10:
        return new RMdiInputSlider(mdi);
    case 13:
        return new RMdiCommandButton(mdi);
    case 14:
        return new RMdiGaugeEngineSpeed(mdi);
    case 15:
        return new RMdiGaugeRoadSpeed(mdi);
    case 16:
        return new RMdiImage(mdi);
    case 17:
        return new RMdiOBDView(mdi);
    default:
        return nullptr;
    }
}

AbstractMdiWidget* ResultScreenTestMdi::createWidget(int type, const QRect& rect, bool stayOnTop)
{
    AbstractRMdiWidget* widget = buildWidget(type, this);
    if (!widget)
        return nullptr;
    addMdiWidget(widget, type, rect, stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
    return widget;
}

bool ResultScreenTestMdi::setDesktopName(const QString& name)
{
    // Name and path must be set before the save; "test" is saved as test.xml in the desktops
    // folder. The result is that of the save.
    setDesktopNameAndFile(name, MySettings::instance().desktopsDir.filePath(name + QStringLiteral(".xml")));
    return slot_saveToFile(false);
}

void ResultScreenTestMdi::activateUpdates()
{
    updateTimer.start();
}

void ResultScreenTestMdi::deactivateUpdates()
{
    updateTimer.stop();
}

QList<AbstractRMdiWidget*> ResultScreenTestMdi::resultScreenWidgets() const
{
    QList<AbstractRMdiWidget*> list;
    for (AbstractMdiWidget* widget : getWidgets())
        if (auto* r = qobject_cast<AbstractRMdiWidget*>(widget))
            list.append(r);
    return list;
}

void ResultScreenTestMdi::slot_updateDisplays()
{
    // Read once before the loop, so that the widgets of one round all get the same time.
    const qint64 now = nowMs();
    for (AbstractMdiWidget* widget : getWidgets())
        if (auto* r = qobject_cast<AbstractRMdiWidget*>(widget))
            r->updateDisplay(now);
}

ResultScreenTestDesktop::ResultScreenTestDesktop(QSize size, bool active)
{
    mdi = new ResultScreenTestMdi(&host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mdi);
    host.resize(size);
    // Naming also saves, so this save comes before a widget can be added.
    mdi->setDesktopName(QStringLiteral("test"));
    host.show();
    // Its first paint comes with the exposure: a test that counts paints from
    // here must not see it arrive late on a busy machine.
    if (!QTest::qWaitForWindowExposed(&host))
        qWarning("the result-screen test desktop was not exposed");
    if (active)
        mdi->activateUpdates();
}

AbstractRMdiWidget* ResultScreenTestDesktop::add(int type, const QRect& rect)
{
    // The cast holds because buildWidget() returns result-screen widgets alone; a type without a
    // class stays null.
    return static_cast<AbstractRMdiWidget*>(mdi->createWidget(type, rect, false));
}
