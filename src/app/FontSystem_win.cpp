#include "app/FontSystem.h"

// Windows has Arial and Courier New itself, and no font configuration to load ahead.

FontSystemStart::FontSystemStart() = default;

FontSystemStart::~FontSystemStart() = default;

void awaitFontSystem() {}
