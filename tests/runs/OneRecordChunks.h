#pragma once
// Run files whose "channel" frames lie in chunks of one record each, as a
// logger that appends one record at a time writes them: every record written,
// or a few spread over many chunks never written.

#include "runs/RunFrameRecords.h"

#include <QByteArray>
#include <QString>

#include <functional>

class RunFileFixture;

namespace OneRecordChunks {

// Record i as written.
channelFrame_t record(qint64 i);

// A minimal run whose "channel" frames are `chunks` one-record chunks, of
// which `written` (evenly spread, the first at 0) are written, deflated or
// not; the rest read as the fill value (zeros). False when it cannot be written.
bool write(const QString& path, qint64 chunks, qint64 written, bool deflate);

// A "/frames" dataset of the frame kind in one-record chunks, `chunks` of
// them, of which `written` (evenly spread, the first at 0) are written, each
// record's stored bytes made by `fill`; the others read as `fillValue` (one
// record's bytes), zeros when it is empty.
bool writeKind(RunFileFixture& fx, const char* kind, qint64 chunks, qint64 written, bool deflate,
               const std::function<void(qint64 k, char* record)>& fill, const QByteArray& fillValue = QByteArray());

// Where written record k lies.
qint64 rowOf(qint64 k, qint64 chunks, qint64 written);

} // namespace OneRecordChunks
