/*
 * Raises the calling thread's niceness by a fixed step, addressing it by its own thread id.
 */
#include "reports/search/SearchThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Niceness added to the search's threads.
constexpr int SEARCH_NICENESS_STEP = 2;

} // namespace

void LowerSearchThreadPriority()
{
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    // getpriority can rightly return -1, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, niceness + SEARCH_NICENESS_STEP); // best effort
}
