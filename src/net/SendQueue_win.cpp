#include "net/SendQueue.h"

// Windows tells no such count: a write's completion is all that says a body moves.
qint64 unsentBytes(boost::asio::ip::tcp::socket&) {
    return -1;
}
