#pragma once
// The one access to the single-board computer's GPIO pins: polls the switch
// inputs every 10 ms once started and drives the low-side and relay outputs,
// all through its port (the null port in this edition).

#include <QObject>
#include <memory>

class GpioPort;
class NullGpioPort;
class QTimer;

class rpiGPIO : public QObject
{
    Q_OBJECT
public:
    rpiGPIO();
    ~rpiGPIO() override;

    // Starts the 10 ms poll timer (again, if it runs already).
    void init();
    void cleanup();
    void setLowSide(quint8 pin, bool state);
    void setRelay(quint8 pin, bool state);

    // Makes port the one driven (not owned; null gives the null port back).
    // Returns the previous one, for tests.
    GpioPort* setPort(GpioPort* port);
    // Null before init().
    QTimer* updateTimer() const { return timer.get(); }

    quint8 inputFlags = 0;
    quint8 outputFlags = 0;

public slots:
    void slot_updateSwitchState();

private:
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<NullGpioPort> nullPort;
    GpioPort* port = nullptr;
};

// The process-wide GPIO object, created by DynoModule::createObjects().
extern rpiGPIO& gpio;
