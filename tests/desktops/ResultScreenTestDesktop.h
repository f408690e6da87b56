#pragma once
// A result-screen desktop for tests, the benchmark and the demo: mode 0, the
// product's type tables (taken from a real desktop manager of mode 0), the
// result-screen widget classes by widget type, its file in the data folder
// "desktops", and a 10 ms timer that calls updateDisplay on every widget with
// a monotonic millisecond clock while the desktop is active.

#include "desktops/base/AbstractMdi.h"
#include "desktops/base/AbstractMdiTypeTables.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class AbstractRMdiWidget;

class ResultScreenTestHost : public QWidget, public AbstractMdiTypeTables
{
    Q_OBJECT
public:
    explicit ResultScreenTestHost(QWidget* parent = nullptr);
    QStringList mdiTypeNames() const override { return typeNames; }
    QStringList mdiTypeKeys() const override { return typeKeys; }

private:
    QStringList typeNames;
    QStringList typeKeys;
};

class ResultScreenTestMdi : public AbstractMdi
{
    Q_OBJECT
public:
    explicit ResultScreenTestMdi(QWidget* parent);

    AbstractMdiWidget* createWidget(int type, const QRect& rect, bool stayOnTop) override;
    bool setDesktopName(const QString& name) override;
    void activateUpdates() override;
    void deactivateUpdates() override;

    // The widget class of a type; null for the types without one.
    static AbstractRMdiWidget* buildWidget(int type, AbstractMdi* mdi);
    QList<AbstractRMdiWidget*> resultScreenWidgets() const;
    // Monotonic milliseconds, as the update timer passes them.
    qint64 nowMs() const { return clock.msecsSinceReference() + clock.elapsed(); }
    bool updatesActive() const { return updateTimer.isActive(); }

public slots:
    void slot_updateDisplays();

private:
    QElapsedTimer clock;
    QTimer updateTimer;
};

// A shown result-screen desktop filling its host window, named "test".
struct ResultScreenTestDesktop
{
    explicit ResultScreenTestDesktop(QSize size = QSize(800, 600), bool active = false);
    AbstractRMdiWidget* add(int type, const QRect& rect);

    ResultScreenTestHost host;
    ResultScreenTestMdi* mdi = nullptr;
};
