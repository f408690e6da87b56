#pragma once
// One answer to a "Read Data By Identifier" request, as the traffic analyser found it.

#include <QString>

struct DetectedDataIdentifier
{
    QString header;  // request identifier, "%X"
    QString command; // "22" and the data identifier, "22%02X%02X"
    QString data;    // the data bytes, each "%02X "
    qint32 dataLength = 0;
};
