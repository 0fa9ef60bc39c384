#pragma once

#include "core/Outcome.h"
#include "core/Ports.h"

class HttpClient;
struct SharedState;

// The account operations: log in, the adventure list, a new account, a new adventure, and
// the service's two web pages. A Failure they throw ends the operation; what was written
// before it stays. The outcome is for front ends that report more than the status line.
class Account {
  public:
    Account(const Ports& ports, SharedState& state, HttpClient& http)
        : ports_(ports), state_(state), http_(http) {}

    Outcome logIn();
    Outcome refreshAdventures();
    // The account and its adventures once logged in, else the login.
    void openAccount();
    // Done once the service answered; its text is for the user and never examined.
    Outcome createAccount();
    Outcome createAdventure();
    Outcome openGamePage();
    void openVipPage();

  private:
    Ports ports_;
    SharedState& state_;
    HttpClient& http_;
};
