#pragma once
// Two linked pseudo-terminals made by socat, for tests that need a real
// serial line: the device under test opens devicePath(), the test plays the
// instrument on the other end through instrument().

#include <QByteArray>
#include <QProcess>
#include <QSerialPort>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class SerialPtyPair
{
public:
    // Starts socat; isValid() tells whether both ends came up.
    SerialPtyPair();
    ~SerialPtyPair();

    static bool socatAvailable();
    bool isValid() const { return valid; }
    QString devicePath() const;
    QString instrumentPath() const;
    QSerialPort& instrument() { return *instrumentPort; }

    // Waits until at least `count` bytes arrived at the instrument (or ms passed); returns them all.
    QByteArray readAtInstrument(int count, int ms = 3000);
    // Everything that arrives within ms.
    QByteArray collectAtInstrument(int ms);
    void answer(const QByteArray& bytes);

private:
    int number = 0;
    QTemporaryDir dir;
    QProcess socat;
    std::unique_ptr<QSerialPort> instrumentPort;
    bool valid = false;
};
