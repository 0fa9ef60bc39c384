#pragma once

#include <QCollator>

// How the window's lists order names: the user's locale, letter case ignored, so that accented
// names sort among their letters as in the original's sorted lists.
QCollator nameOrder();
