#pragma once

#include <QString>

// Hosts written as addresses, read by QHostAddress: IPv4 (the short forms the resolver also
// takes included) and IPv6 in its text forms, either in brackets as in a URL.
bool isIpLiteral(const QString& host);

// A loopback address: 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6.
bool isLoopbackLiteral(const QString& host);
