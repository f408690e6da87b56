#pragma once
// One bound row of a definition editor, as its manager keeps it: the row
// holds the value it was built with and writes it back on request (Cancel).
// It is also the context of its editor's connections, so a dropped row
// takes its bindings with it.

#include <QObject>

class AbstractParameterRow : public QObject
{
public:
    explicit AbstractParameterRow(QObject* parent)
        : QObject(parent)
    { }
    // The bound value := the value the row was built with.
    virtual void restore() = 0;
};
