#pragma once

#include <functional>

// Whether the computer is connected: true when the service's host is a loopback address or
// "localhost"; otherwise true when some non-loopback interface is up and running with an
// address. Tests replace the check.
bool IsConnected();
void setConnectivityCheck(std::function<bool()> check);  // empty function: the real check

// The system's own answer, whatever the service: on posix, some non-loopback interface is up
// and running with an address; on Windows, InternetGetConnectedState().
bool networkIsUp();
