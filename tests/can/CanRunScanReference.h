#pragma once
// The plain run-path decode: every input tested against every frame, each input's
// series built in its own pass. The table's indexed one-pass decode must give the
// same lists; tests and the decode benchmark compare the two.

#include "runs/RunFrameRecords.h"

#include <QList>

class CanInputsModel;

namespace CanRunScanReference {

void buildRunVectors(const CanInputsModel& model, const QList<canFrame_t>& frames, QList<QList<double>>& times,
                     QList<QList<double>>& values);

} // namespace CanRunScanReference
