#pragma once

#include <QtGlobal>

// This process's peak resident size so far, in bytes; -1 when the system won't say.
qint64 peakResidentBytes();
