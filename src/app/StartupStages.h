#pragma once
// Marks along the program's start, for the start-up benchmark: each mark records
// the time since the previous one under a stage name. Off unless enabled (then a
// mark is one clock read and an append). GUI thread only.

#include <QList>
#include <QString>

class StartupStages
{
public:
    struct Stage_t
    {
        QString name;
        qint64 nanoseconds = 0; // since the previous mark (or since enable())
    };

    static void enable();
    // The stage that ends now.
    static void mark(const char* stage);
    static QList<Stage_t> take();
};
