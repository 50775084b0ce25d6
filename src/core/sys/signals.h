// How the program meets the system's signals. A printer port or pipe whose reader has gone away
// (a printer switched off, a pipe closed at its other end) must fail the write with EPIPE, shown
// as "I/O error 32." with the tape kept, rather than end the program by SIGPIPE.
#pragma once

namespace vornel::sys {

// Called first thing at start-up, before any port is opened. Nothing to do on Windows, which
// has no such signal.
void ignoreBrokenPipe();

} // namespace vornel::sys
