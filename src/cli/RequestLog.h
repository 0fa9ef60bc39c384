#pragma once

class HttpClient;

// --verbose: each request's line (method, path and query) on stderr as it goes, the
// password masked as in every output.
void logRequests(bool on);
// Has `http`'s session log its requests when --verbose was given.
void followRequests(HttpClient& http);
