#pragma once

// How an operation ended, for a front end that reports more than the status line shows.
enum class Outcome {
    Done,
    NotAsked,     // an input was missing or out of range; nothing was sent
    Refused,      // the service answered with a text of its own instead of "Ok"
    Unreachable,  // no connection, or no usable reply
};
