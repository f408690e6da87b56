#pragma once

#include <QProgressBar>
#include <QString>

class QTimer;

// Bar of the machine's memory use, from the kernel's memory summary file.
class MemoryWidget : public QProgressBar
{
    Q_OBJECT
public:
    // meminfoPath is only changed by tests.
    explicit MemoryWidget(QWidget* parent = nullptr, const QString& meminfoPath = QStringLiteral("/proc/meminfo"));

    quint32 totalMiB = 0;

    // Value of one entry in MiB; 0 when the file or entry is missing or bad.
    quint32 readMeminfo(const QString& key) const;
    quint32 availableMiB() const;

public slots:
    void slot_updateRam();

private:
    QString meminfoPath;
    QTimer* timer = nullptr;
};
