#pragma once

#include <QString>

// The longest address handed to the desktop's opener; browsers take about this much, and an
// index from the service can't grow the command line past it.
constexpr qsizetype kMaxOpenedAddress = 2048;

// A web address built only of what an address may hold (RFC 3986): every character outside
// the unreserved and reserved sets (control characters, blanks, quotes, anything not ASCII),
// "#", "[" and "]" in the query, and a "%" that starts no escape, percent-encoded from its
// UTF-8 bytes. Throws CommandStop when the result isn't an http or https address of at most
// kMaxOpenedAddress characters.
QString openerAddress(const QString& address);

// Prints the page's address and opens it in the browser.
void openInBrowser(const QString& address);

// Hands an address openerAddress() made to the desktop: xdg-open(1); on Windows the shell's
// "open" verb.
void openWithDesktop(const QString& address);
