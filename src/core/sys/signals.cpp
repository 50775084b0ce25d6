// The start-up's signal settings.
#include "core/sys/signals.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace vornel::sys {

void ignoreBrokenPipe()
{
#ifndef _WIN32
    // An ignored SIGPIPE is kept across exec, but nothing this program starts relies on it.
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
#endif
}

} // namespace vornel::sys
