// The drive's Unix socket of sequenced packets, on both ends: listening, connecting, and one
// message to a datagram in each direction. Sends never raise SIGPIPE; a connection has
// 250 ms send and receive time-outs, so a hung peer costs a request no more than that. The
// drive's own sends do not wait at all, so that no one client can hold up the others.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/drive_protocol/message.h"
#include "platform/result.h"

namespace tondel::platform {

inline constexpr int kRequestTimeoutMs = 250;

enum class Received {
    Message,   // a message that decoded
    Closed,    // the peer has gone
    TimedOut,  // nothing came in time (or, without waiting, nothing is there)
    Refused,   // a datagram that is no message: the connection should be dropped
    Failed,    // any other error of the socket
};

struct Receipt {
    Received what = Received::Failed;
    Message message;
    std::string why;  // for Refused
};

// Sends one message; false when it could not be sent whole.
bool sendMessage(int fd, const Message& message);

enum class Sent {
    Whole,    // the message is in the peer's queue
    Full,     // the queue has no room now: the peer has not read what was sent before
    Refused,  // any other error: the peer has gone
};

// Sends one message without waiting, whatever the socket's send time-out.
Sent sendMessageNow(int fd, const Message& message);
// Receives one message, waiting up to the socket's time-out, or not at all with `wait` false.
Receipt receiveMessage(int fd, bool wait = true);

// A connected socket, or -1 with errno set by the failing call.
int connectSocket(const std::string& path);
// A listening socket bound at `path` with mode 0600, or a one-line reason.
Result<int> listenSocket(const std::string& path);
// Gives a connection the send and receive time-outs.
void setTimeouts(int fd, int milliseconds);

}  // namespace tondel::platform
