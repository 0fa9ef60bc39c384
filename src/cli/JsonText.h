#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// An object as the JSON text the program prints, with U+007F to U+009F written as \u00XX:
// QJsonDocument leaves them raw, and some terminals take U+009B or U+009D as the start of a
// control sequence. Values from outside are masked (cli/OutputMask.h) by the caller before
// they go in, never the finished text, where the password could match a key or a word.
QString jsonText(const QJsonObject& object, QJsonDocument::JsonFormat format);
