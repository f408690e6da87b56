#pragma once
// Joins the 8-byte payloads of received CAN frames into diagnostic messages
// (ISO 15765-2 segmentation). Reception only: flow control is neither sent
// nor interpreted.

#include <QByteArray>

class IsoTpReassembler
{
public:
    // data points to the 8 payload bytes of one frame. True when a complete
    // message is in `message`; each message is reported once.
    bool addFrame(const unsigned char* data);

    // The bytes gathered so far; after a completed message exactly that
    // message, until the next single or first frame.
    QByteArray message;
    // Bytes still expected of the message begun by the last first frame.
    int remaining = 0;

private:
    // A first frame that already held its whole length is reported by the
    // next consecutive frame, and only by that one.
    bool completeUnreported = false;
};
