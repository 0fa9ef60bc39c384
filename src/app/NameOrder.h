#pragma once

#include <QCollator>

// How the window's lists order names: the user's locale, letter case ignored, so that accented
// names sort among their letters as in the original's sorted lists. Without a language (the C
// or POSIX locale) the order is the language-neutral one, still blind to case and accents,
// instead of the code-point order that would put "Águia" after "Zebra".
QCollator nameOrder();
