#include "http/http_request.h"

#include "record/server_address.h"

/* Request, CR LF-ended lines, nothing escaped or completed:
     GET <path> HTTP/1.0
     Host: <host>            (never with the port; an IPv6 literal in brackets)
     Connection: Close
     Range: bytes=<N>-       (only when resuming from byte N)
     <empty line> */

std::string ComposeRequest(const char* host, const char* path, uint64_t rangeFrom)
{
    std::string request;
    request.append("GET ").append(path).append(" HTTP/1.0\r\n");
    request.append("Host: ").append(HostForHeader(host)).append("\r\n");
    request.append("Connection: Close\r\n");
    if (rangeFrom > 0)
        request.append("Range: bytes=").append(std::to_string(rangeFrom)).append("-\r\n");
    request.append("\r\n");
    return request;
}
