#pragma once

#include <QString>

// Where an operation leads the user: the login, the account with its adventures, or the two
// sides of a transfer. A front end without such views ignores it.
enum class View { Login, Account, Transfer };

class Navigation {
  public:
    virtual ~Navigation() = default;
    virtual void showView(View view) = 0;
};

// The desktop's "open" for a web address or a program file; its result is ignored.
class Launcher {
  public:
    virtual ~Launcher() = default;
    virtual void launch(const QString& target, const QString& parameters) = 0;
};
