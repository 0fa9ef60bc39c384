#pragma once

#include "Storage.h"

#include <string>
#include <string_view>

// The two web pages the program opens in the browser. Pages are Windows-1252 HTML.
std::string htmlEscape(std::string_view text);
// Percent-encodes every byte outside unreserved ASCII, for addresses inside a page.
std::string percentEncode(std::string_view bytes);

// The adventure's page, or a "not found" page when Idx and Pfx name no adventure of that
// account.
std::string adventurePage(Storage& storage, std::string_view idx, std::string_view prefix);
std::string vipPage();
