#pragma once

#include "core/Ports.h"

class HttpClient;
struct SharedState;

// The account operations: log in, the adventure list, a new account, a new adventure, and
// the service's two web pages. A Failure they throw ends the operation; what was written
// before it stays.
class Account {
  public:
    Account(const Ports& ports, SharedState& state, HttpClient& http)
        : ports_(ports), state_(state), http_(http) {}

    void logIn();
    void refreshAdventures();
    // The account and its adventures once logged in, else the login.
    void openAccount();
    void createAccount();
    void createAdventure();
    void openGamePage();
    void openVipPage();

  private:
    Ports ports_;
    SharedState& state_;
    HttpClient& http_;
};
