#pragma once

#include <QDir>

// What the adventure folder's listings take: plain files only. A symbolic link could point
// anywhere, and an upload sends what it reads.
inline constexpr QDir::Filters plainFiles = QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks;
