// descriptor_wait.cpp - see descriptor_wait.h.
#include "winapi/display/descriptor_wait.h"

#include <poll.h>

void WaitOnDescriptors(const DescriptorWait& wait, int timeoutMs, int wakeFd) {
    pollfd fds[1 + kMaxWaitDescriptors];
    int count = 0;
    if (wakeFd >= 0) fds[count++] = pollfd{wakeFd, POLLIN, 0};
    const int own = wait.watch != nullptr ? wait.watch(fds + count) : 0;
    if (own < 0) return;  // input is in already
    count += own;
    if (count == 0 && timeoutMs < 0) return;
    if (poll(fds, static_cast<nfds_t>(count), timeoutMs) <= 0) {
        // After a timeout or a failed poll, revents may hold nothing usable, so woke is shown no
        // descriptor as ready.
        for (int i = 0; i < count; ++i) fds[i].revents = 0;
    }
    // With a wake descriptor and own 2, count is 3 and woke gets fds + 1, past the wake slot.
    if (wait.woke != nullptr) wait.woke(fds + count - own, own);
}
