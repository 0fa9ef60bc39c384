#pragma once

class FormPort;
class HttpClient;
struct SharedState;

// The account operations: log in, the adventure list, a new account, a new adventure, and
// the service's two web pages. Each method is the body of the window's handler of the same
// name; a Failure it throws ends the handler and goes to the standard error box.
class Account {
public:
    Account(FormPort& form, SharedState& state, HttpClient& http)
        : form_(form), state_(state), http_(http) {}

    void btLogClick();
    void RefreshAdventureList();
    void btCrcClick();
    void btMavClick();
    void btNwaClick();
    void btEx2Click();
    void btVipClick();

private:
    FormPort& form_;
    SharedState& state_;
    HttpClient& http_;
};
