#pragma once
// The status of one UDS request as the request worker reports it. The values
// below are the ones this program sets itself; a worker may report others,
// which the tables show as failures.

#include <QMetaType>
#include <QtGlobal>

enum UDSResponse : qint32 {
    UDSResponse_Unknown = -1,    // no answer since the channel was made or reset
    UDSResponse_Supported = 0,   // answered, decoded and supported
    UDSResponse_NoValue = 1,     // answered, but the support bit is clear or the equation gave no number
    UDSResponse_Undecodable = 6, // fewer than two characters, or a pair that is not hexadecimal
};

Q_DECLARE_METATYPE(UDSResponse)
