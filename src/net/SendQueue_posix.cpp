/*
 * Reads the socket's output queue length from the kernel through ioctl.
 */
#include <sys/ioctl.h>

#include "net/SendQueue.h"

qint64 unsentBytes(boost::asio::ip::tcp::socket& socket) {
    int bytes = 0;
    if (::ioctl(socket.native_handle(), TIOCOUTQ, &bytes) != 0) {
        return -1;
    }
    return bytes;
}
