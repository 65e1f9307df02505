#pragma once

#include <httplib.h>

// httplib's server with a deeper listen queue. The packaged library listens with a backlog of 5,
// so a burst of new connections (the game fetches several things at start, a load test opens
// dozens) waits on SYN retries of a second or more.
class ListeningServer : public httplib::Server {
  public:
    // Call after binding; Linux takes a second listen() on a listening socket as a new backlog.
    bool WidenBacklog(int backlog);
};
