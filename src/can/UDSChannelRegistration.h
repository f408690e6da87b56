#pragma once
// Puts the process-wide UDS channel table into the channel registry and the
// loader of a run's own UDS channel list into the run's definition-list seam.

namespace UDSChannelRegistration {
void install();
}
