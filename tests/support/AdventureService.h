#pragma once

#include <QByteArray>
#include <functional>

#include "support/ScriptedServer.h"

// A scripted service for the command line's tests, answering by script name whatever order
// the requests come in: the account "ana" with one adventure ("Jogo", prefix "cast"), its
// three lists as given, every upload taken ("Ok"; a media file "Recebido"), the definitions
// refused, a text download empty. `answer`, when set, is asked first; an empty reply from it
// leaves the request to the rest.
struct AdventureService {
    QByteArray scripts = "Ok";
    QByteArray objects = "Ok";
    QByteArray media = "Ok";
    std::function<ScriptedServer::Reply(const QByteArray& target)> answer;

    ScriptedServer::Route route() const;
};
