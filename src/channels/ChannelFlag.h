#pragma once
// Kind marks of a channel, kept in ChannelSetup::flags. Written by the channel's
// constructor on every construction; never stored in XML.

#include <QtGlobal>

enum ChannelFlag : quint32 {
    NoChannelFlags = 0x0,
    EngineDyno = 0x1,
    VehicleDyno = 0x2,
    Intermediate = 0x4,
    FunctionChannel = 0x8,
    CanInputChannel = 0x10,
    UserInputChannel = 0x20,
    SerialChannel = 0x40,
    UdsRequestChannel = 0x80,
    ModbusChannel = 0x100,
};
