// Socket calls of the drive's connection. Datagrams are received into a buffer one byte
// larger than the largest message, with MSG_TRUNC, so an oversized one is seen as such.
#include "platform/drive_protocol/packet_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

// Expects a path that passed fitsAddress; a longer one would be cut short. The structure starts
// zeroed and its last path byte is never written, so the path always ends in a NUL.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(),
                std::min(path.size() + 1, sizeof(address.sun_path) - 1));
    return address;
}

// Strictly less, to leave room for the terminating NUL.
bool fitsAddress(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

// The datagram's length once sent whole; -1 with errno set, or 0 for a misshapen message.
ssize_t sendDatagram(int fd, const Message& message, int flags) {
    MessageBuffer bytes;
    const std::size_t size = encodeMessage(message, bytes);
    if (size == 0) return 0;
    ssize_t sent = -1;
    do {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a signal that
        // would end the process. A call interrupted by a signal is simply repeated.
        sent = ::send(fd, bytes.data(), size, MSG_NOSIGNAL | flags);
    } while (sent < 0 && errno == EINTR);
    // A short count becomes 0, so callers consult errno only for -1, where send has set it.
    return sent == static_cast<ssize_t>(size) ? sent : (sent < 0 ? -1 : 0);
}

}  // namespace

bool sendMessage(int fd, const Message& message) {
    return sendDatagram(fd, message, 0) > 0;
}

// MSG_DONTWAIT applies to this one call, so the socket itself stays blocking for other sends and
// receives.
Sent sendMessageNow(int fd, const Message& message) {
    const ssize_t sent = sendDatagram(fd, message, MSG_DONTWAIT);
    if (sent > 0) return Sent::Whole;
    // errno is read only after a failed send. With 0, for a misshapen message, it may still hold
    // an older EAGAIN, which would pass for a full queue.
    return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Sent::Full : Sent::Refused;
}

Receipt receiveMessage(int fd, bool wait) {
    std::array<std::uint8_t, kMaxMessageBytes + 1> buffer;
    ssize_t got = -1;
    do {
        got = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC | (wait ? 0 : MSG_DONTWAIT));
    } while (got < 0 && errno == EINTR);
    Receipt receipt;
    if (got == 0) {
        // No message is empty, as each has at least its four header bytes, so a length of 0 is
        // taken as the peer's end of the connection.
        receipt.what = Received::Closed;
    } else if (got < 0) {
        // An expired receive time-out and an empty queue under MSG_DONTWAIT give the same error,
        // hence one result for both.
        const bool late = errno == EAGAIN || errno == EWOULDBLOCK;
        receipt.what =
            late ? Received::TimedOut : (errno == ECONNRESET ? Received::Closed : Received::Failed);
    } else if (static_cast<std::size_t>(got) > kMaxMessageBytes) {
        // With MSG_TRUNC the length returned is the datagram's own and may exceed the buffer, so
        // this case has to come before the one that makes a span of that length.
        receipt.what = Received::Refused;
        receipt.why = "oversized message";
    } else if (auto message =
                   decodeMessage(std::span(buffer.data(), static_cast<std::size_t>(got)))) {
        receipt.what = Received::Message;
        receipt.message = *std::move(message);
    } else {
        receipt.what = Received::Refused;
        receipt.why = message.error();
    }
    return receipt;
}

void setTimeouts(int fd, int milliseconds) {
    timeval limit{};
    // 250 ms becomes 0 s and 250000 µs; 1500 ms becomes 1 s and 500000 µs. A limit of zero means
    // waiting without end.
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

int connectSocket(const std::string& path) {
    if (!fitsAddress(path)) {
        // No system call has failed at this point, so errno is set by hand to keep the promise
        // made to the caller.
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Set before connecting because on Linux the send time-out also bounds a connect that waits
    // for room in the listener's queue.
    setTimeouts(fd, kRequestTimeoutMs);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and the caller is to see why connect failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// The caller owns the descriptor returned. bind does not replace an existing file, so a socket
// file left at the path has to be gone before this is called.
Result<int> listenSocket(const std::string& path) {
    if (!fitsAddress(path))
        return Failure{"the socket path is too long for a Unix socket: " + path};
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure{std::string("cannot make a socket: ") + std::strerror(errno)};
    const sockaddr_un address = addressOf(path);
    // The socket file is made 0600 from the start: no moment in which others may connect.
    const mode_t saved = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Kept apart because listen, which runs only after a successful bind, sets errno anew; the
    // message below picks the error of the call that failed.
    const int bindError = errno;
    ::umask(saved);
    if (bound != 0 || ::listen(fd, 16) != 0) {
        // The reason is put together before close, which could overwrite errno.
        Failure why{"cannot listen on " + path + ": " +
                    std::strerror(bound != 0 ? bindError : errno)};
        ::close(fd);
        return why;
    }
    return fd;
}

}  // namespace tondel::platform
