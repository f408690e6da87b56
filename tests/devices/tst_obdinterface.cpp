/*
 * Checks that the base class of the OBD adapters reports a link going up and down as one signal
 * with a bool, using a minimal adapter without hardware.
 */
#include "TestMain.h"

#include "devices/AbstractObdInterface.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The smallest adapter: a link that is only a name.
class LoopbackObdInterface : public AbstractObdInterface
{
public:
    void setLink(const QString& text) override { name = text; }
    QString link() const override { return name; }
    bool isConnected() const override { return connected; }
    void requestParameter(int) override { }
    // The flag is set before the base class is told, so a receiver of the signal already finds
    // isConnected() true.
    void slot_connectDevice() override
    {
        connected = true;
        slot_socketConnected();
    }
    void slot_disconnectDevice() override
    {
        connected = false;
        slot_socketDisconnected();
    }
    QString name;
    bool connected = false;
};

} // namespace

class TestObdInterface : public QObject
{
    Q_OBJECT

private slots:
    void connectionSignals()
    {
        LoopbackObdInterface adapter;
        QCOMPARE(adapter.baudRate, 38400);
        QSignalSpy connected(&adapter, &AbstractObdInterface::signal_connectedSignal);
        adapter.slot_connectDevice();
        // Calls the base class slot directly, so the false comes from there and not from the
        // adapter's own disconnect.
        adapter.slot_socketDisconnected();
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QCOMPARE(connected.at(1).at(0).toBool(), false);
    }
};

VARNIX_TEST_MAIN(TestObdInterface)

#include "tst_obdinterface.moc"
