// Requests to stop the program: an interruption from the keyboard, SIGTERM, or the loss of the terminal (SIGHUP).
#pragma once

namespace host {

/// How long after a request to stop an output may still wait on its reader before it is given up.
constexpr int kStopGraceSeconds = 3;

/// Takes over the requests to stop, before anything is written that a stop must clean up. A signal that the program was
/// started to ignore, as under `nohup` or in a job in the background, stays ignored.
///
/// Until `stopAtSteps`, a request ends the program at once: every temporary file is removed, so each output is left as
/// it was, and the program ends as the signal ends it.
void catchStopRequests();

/// From here on a first request is only noted, for the command to end where it stands, as a failure does, so that what
/// it has written is kept (see `stopRequested`). A write that waits on its reader goes on for a while: an output that
/// is still waiting `kStopGraceSeconds` after the request is given up, and is not written. A second request of any kind
/// gives up every wait at once, and ends the program at once if it does not end by itself within a moment. SIGTERM or
/// SIGHUP that comes again within a few milliseconds is the same request delivered twice, not a second one.
void stopAtSteps();

bool stopRequested();
/// Whether the outputs have stopped waiting on their readers: a write that is waiting then fails, as interrupted.
bool waitsGivenUp();

}  // namespace host
