#pragma once

// Loading the font configuration (dozens of configuration files parsed, the font caches
// mapped) is the largest single step before the window's first paint, and it needs nothing
// from the window. FontSystemStart loads it on a thread of its own while the application and
// the window are built, on the second core where there is one.
//
// The configuration library is thread-safe, but two threads that find it unloaded both load
// it (one copy is dropped). So the thread that first measures or draws text calls
// awaitFontSystem() first; without it the result is the same, only the work is done twice.
// Windows has no such configuration: there both do nothing.
class FontSystemStart {
  public:
    FontSystemStart();
    ~FontSystemStart();
    FontSystemStart(const FontSystemStart&) = delete;
    FontSystemStart& operator=(const FontSystemStart&) = delete;
};

// Returns once a load started by FontSystemStart has ended; at once when none was started.
// Only the thread that created the FontSystemStart may call it.
void awaitFontSystem();
