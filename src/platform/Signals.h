#pragma once
// Requests to end the program (SIGTERM, SIGINT, SIGHUP) as a file
// descriptor that becomes readable when one arrives, so that an event loop
// can watch it and close its windows in order instead of dying mid-work.

namespace pelto::platform {

// Installs the handlers (once) and returns the descriptor to watch.
int TerminationRequests();
// Reads what arrived on the descriptor so that it is quiet again.
void AcknowledgeTermination();
// Waits up to `milliseconds` for a request (installing the handlers when
// needed); true, with the request acknowledged, when one came.
bool WaitForTermination(int milliseconds);

}  // namespace pelto::platform
