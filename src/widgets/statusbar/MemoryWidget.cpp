/*
 * Reads the total memory once at construction and the available memory on every one-second tick,
 * and shows the difference as a bar with a warning colour. Both figures come from readMeminfo,
 * which opens the file anew each time.
 */
#include "widgets/statusbar/MemoryWidget.h"

#include <QFile>
#include <QTextStream>
#include <QTimer>

#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

MemoryWidget::MemoryWidget(QWidget* parent, const QString& meminfoPath)
    : QProgressBar(parent)
    , meminfoPath(meminfoPath)
{
    setMaximumWidth(60);
    totalMiB = readMeminfo(QStringLiteral("MemTotal"));
    // QProgressBar works with int, hence the cap. A total of 0 gives the range 0 to 0, which Qt
    // draws as a busy indicator.
    setRange(0, int(qMin<quint32>(totalMiB, INT_MAX)));
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MemoryWidget::slot_updateRam);
    timer->start(1000);
}

quint32 MemoryWidget::readMeminfo(const QString& key) const
{
    QFile file(meminfoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QTextStream in(&file);
    for (;;) {
        const QString line = in.readLine();
        // End of file also yields an empty string, so this check ends the otherwise endless loop.
        if (line.isEmpty())
            return 0;
        if (!line.startsWith(key))
            continue;
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const qint64 kB = pieces.value(1, QStringLiteral("0")).toLongLong(&ok, 10);
        if (!ok || kB < 0 || kB > qint64(std::numeric_limits<quint32>::max()))
            return 0;
        // The entry is in kB: "MemTotal: 16384000 kB" splits into three pieces, and the second,
        // divided by 1024, gives 16000.
        return quint32(kB) >> 10;
    }
}

quint32 MemoryWidget::availableMiB() const
{
    return readMeminfo(QStringLiteral("MemAvailable"));
}

void MemoryWidget::slot_updateRam()
{
    // A file claiming more available than total memory counts as nothing used.
    const quint32 available = availableMiB();
    const quint32 used = available < totalMiB ? totalMiB - available : 0;
    setValue(int(qMin<quint32>(used, INT_MAX)));
    // With 16000 MiB in total, 2000 available gives 0.875 and red, 3000 gives 0.8125 and amber,
    // and 4000 gives exactly 0.75 and the normal colour.
    const double ratio = totalMiB ? double(used) / double(totalMiB) : 0.0;
    if (ratio > 0.85)
        setSelectionColor(this, AppColors::redBackground);
    else if (ratio > 0.75)
        setSelectionColor(this, AppColors::amberForeground);
    else
        resetSelectionColor(this);
    setToolTip(tr("Memory usage:") + QStringLiteral(" %1MiB / %2MiB").arg(used).arg(totalMiB));
}
