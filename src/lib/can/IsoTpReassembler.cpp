#include "lib/can/IsoTpReassembler.h"

bool IsoTpReassembler::addFrame(const unsigned char* data)
{
    if (!data)
        return false;
    switch (data[0] >> 4) {
    case 0: { // single frame
        message.clear();
        remaining = 0;
        completeUnreported = false;
        if (data[0] & 0x08)
            return false;
        const int length = data[0] & 0x07;
        message.append(reinterpret_cast<const char*>(data + 1), length);
        return true;
    }
    case 1: { // first frame
        message.clear();
        remaining = ((data[0] & 0x0F) << 8) | data[1];
        for (int i = 2; i < 8 && remaining > 0; ++i, --remaining)
            message.append(char(data[i]));
        completeUnreported = remaining == 0;
        return false;
    }
    case 2: { // consecutive frame; the sequence number is not checked
        if (remaining == 0) {
            // Nothing outstanding: a stray frame must not report the last
            // message a second time.
            const bool report = completeUnreported;
            completeUnreported = false;
            return report;
        }
        for (int i = 1; i < 8 && remaining > 0; ++i, --remaining)
            message.append(char(data[i]));
        return remaining == 0;
    }
    default: // flow control and reserved types
        return false;
    }
}
