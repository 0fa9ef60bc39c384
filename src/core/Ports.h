#pragma once

#include "core/AccountPorts.h"
#include "core/AdventurePorts.h"
#include "core/Indicators.h"
#include "core/Navigation.h"

// Every port a front end gives the operations. One object may serve several of them.
struct Ports {
    Indicators& indicators;
    LoginInputs& login;
    AccountFields& account;
    NewAccountInputs& newAccount;
    NewAdventureInputs& newAdventure;
    AdventureCatalogue& adventures;
    LocalSelection& local;
    ServerSelection& server;
    Navigation& navigation;
    Launcher& launcher;
};
