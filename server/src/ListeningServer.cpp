/*
 * Calls listen() again on httplib's own socket to replace its backlog.
 */
#include "ListeningServer.h"

#include <sys/socket.h>

bool ListeningServer::WidenBacklog(int backlog) {
    return ::listen(svr_sock_, backlog) == 0;
}
