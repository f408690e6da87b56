#pragma once
// The request definition of one UDS channel, held by value in the channel; the
// editor binds its rows to these fields. Except autoHeader every field is
// stored under its own name in the definition file.

#include <QByteArray>
#include <QString>

class Unit;

struct UDSParameters
{
    QByteArray autoHeader;           // the header the request worker found and reported; not stored
    QByteArray header;               // empty: the worker finds the header itself
    QByteArray command;              // hexadecimal request, e.g. "010D"
    QByteArray prefixCommands;       // start commands, separated by ","
    QByteArray suffixCommands;       // stop commands, separated by ","
    QString equation;                // over the answer bytes A..T
    const Unit* inputUnit = nullptr; // unit of the equation's result
    int priorityGroup = 0;           // index into RatioLabelTable; 0 is never requested
    int vehicleParamId = -1;         // vehicle parameter 0..22 this channel stands in for; -1 none
    int supportBit = -1;             // bit 0..7 of the first data byte that must be set; -1 no test
};
