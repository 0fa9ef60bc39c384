#include "app/FontSystem.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <system_error>
#include <thread>

namespace {

// Started and joined on the main thread only.
std::thread loader;

}  // namespace

FontSystemStart::FontSystemStart() {
    if (loader.joinable()) {
        return;
    }
    // The configuration's numbers are read through the C locale, which the toolkit sets from
    // the environment when it starts. Set it first, so that the toolkit's call changes nothing
    // while the loader reads it.
    std::setlocale(LC_ALL, "");
    try {
        loader = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the font system loads when the window first needs it.
    }
}

FontSystemStart::~FontSystemStart() {
    awaitFontSystem();
}

void awaitFontSystem() {
    if (loader.joinable()) {
        loader.join();
    }
}
