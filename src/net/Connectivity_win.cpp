/*
 * Takes the system's connected state as the answer; its flags go unused.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "net/Connectivity.h"

#include <wininet.h>

bool networkIsUp() {
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}
