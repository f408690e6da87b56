#pragma once
// What the channel value lists of loaded runs hold: the lists that exist (a
// list shared by several channels or runs counted once), their bytes, how many
// of them are all zeros, and the channel families holding most bytes. The
// benchmarks print it after load and after the first replot.

#include <QList>
#include <QPair>
#include <QString>

class RunData;

struct ChannelListTally_t
{
    qint64 bytes = 0;
    qint64 lists = 0;
    // Lists (counted once) whose every value is +0.0.
    qint64 zeroLists = 0;
    // Channels, each counted, whatever list they hold.
    qint64 channels = 0;
    // The five families (key with its numbers as '#') holding most bytes.
    QList<QPair<qint64, QString>> largest;

    static ChannelListTally_t of(const QList<RunData*>& runs);
    // "N lists (Z all zeros) of M channels, B MiB".
    QString summary() const;
};
