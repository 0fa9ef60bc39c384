#pragma once

// What a file of an adventure is to the service: a script, an object, the definitions file or
// a media file (picture or sound).
enum class ItemKind { Script, Object, Definitions, Media };
