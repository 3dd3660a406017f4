#pragma once

// cpp-httplib keeps the connection away from request handlers, but faults
// that cut a connection short need it. On loopback the two port numbers name
// the connection, so the handler finds its socket among the process's open
// descriptors.
class ConnectionSocket
{
public:
    // The descriptor of the accepted connection from remotePort to
    // localPort on 127.0.0.1, or -1.
    static int find(int localPort, int remotePort);
    // Ends both directions at once: the client reads the end of the stream
    // before any byte of an answer.
    static void shutDown(int socket);
    // Aborts the connection with a reset, as a crashing peer does. The
    // descriptor stays open (and unconnected) for its owner to close.
    static void reset(int socket);
};
