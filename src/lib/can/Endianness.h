#pragma once
// Byte order, sign and kind of value of a CAN signal field. The numbers are what definition
// files store: never renumber them.

#include <QtGlobal>

// Motorola: payload byte 0 is the most significant byte of the 64-bit payload
// word. Intel: the eight bytes are reversed first, so byte 0 is the least
// significant. A field's position counts from bit 0 of that word.
enum Endianness : qint32 {
    EndiannessMotorola = 0,
    EndiannessIntel = 1,
};

enum Signedness : qint32 {
    SignednessUnsigned = 0,
    SignednessSigned = 1, // two's complement
};

// How the field's bits read: an integer (signed or not, as Signedness says) or an
// IEEE 754 number of the field's width; the numbers are those of DBC's SIG_VALTYPE_.
enum CanValueType : qint32 {
    CanValueInteger = 0,
    CanValueFloat = 1,  // single precision, 32 bits
    CanValueDouble = 2, // double precision, 64 bits
};
