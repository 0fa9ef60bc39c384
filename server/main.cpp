/*
 * Parses the options, then either carries out one administrative action and exits with its result,
 * or runs the server until it stops. Serving builds storage, service and server in that order,
 * each used by the next, so they are destroyed in reverse. SIGINT and SIGTERM are waited for on a
 * thread of their own, because server.run() occupies the main one.
 */
#include "Admin.h"
#include "HttpServer.h"
#include "ServerOptions.h"
#include "Service.h"
#include "Storage.h"

#include <boost/asio/signal_set.hpp>

#include <sys/stat.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseServerOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "trevanda-server: %s\n%s", error.c_str(), serverUsage().c_str());
        // Status 2 marks unusable options, while an exception further down gives 1.
        return 2;
    }
    // The data folder holds password hashes: everything the service creates is private.
    ::umask(077);
    // The administrative actions are inside the try as well, so their exceptions also become a
    // message and status 1.
    try {
        switch (options->action) {
            case ServerOptions::Action::Help:
                std::fputs(serverUsage().c_str(), stdout);
                return 0;
            case ServerOptions::Action::AddAccount: {
                std::string message;
                // getenv gives null when the variable is unset, and that null is passed on as it
                // is.
                const int rc =
                    addAccount(*options, std::getenv("TREVANDA_ACCOUNT_PASSWORD"), message);
                std::fprintf(rc == 0 ? stdout : stderr, "trevanda-server: %s\n", message.c_str());
                return rc;
            }
            case ServerOptions::Action::AddAdventure: {
                std::string message;
                const int rc = addAdventure(*options, message);
                std::fprintf(rc == 0 ? stdout : stderr, "trevanda-server: %s\n", message.c_str());
                return rc;
            }
            case ServerOptions::Action::BlockAccount:
            case ServerOptions::Action::UnblockAccount: {
                std::string message;
                // Both actions share this call: the flag is true for blocking and false for
                // unblocking.
                const int rc = setAccountBlocked(
                    *options, options->action == ServerOptions::Action::BlockAccount, message);
                std::fprintf(rc == 0 ? stdout : stderr, "trevanda-server: %s\n", message.c_str());
                return rc;
            }
            case ServerOptions::Action::Serve:
                // The only case that leaves the switch; the code below is reached just for
                // serving.
                break;
        }

        // A client that goes away mid-reply must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        Storage storage(options->data);
        Service::Limits serviceLimits;
        serviceLimits.maxBody = options->maxBody;
        serviceLimits.logins.perLogin = options->loginFailures;
        serviceLimits.logins.perAddress = options->addressFailures;
        // The windows and timeouts among the options are taken as seconds, so 900 means 15
        // minutes.
        serviceLimits.logins.window = std::chrono::seconds(options->failureWindow);
        serviceLimits.accountBytes = options->accountBytes;
        serviceLimits.accountFiles = options->accountFiles;
        serviceLimits.accountsPerAddress = options->accountsPerAddress;
        serviceLimits.accountWindow = std::chrono::seconds(options->accountWindow);
        serviceLimits.minFree = options->minFree;
        serviceLimits.maxBodies = options->maxBodies;
        Service service(storage, serviceLimits);
        ServerLimits serverLimits;
        serverLimits.maxConnections = options->maxConnections;
        serverLimits.maxPerAddress = options->maxPerAddress;
        serverLimits.maxHeads = options->maxHeads;
        serverLimits.loopback = options->eachLoopback ? Loopback::Each : Loopback::One;
        serverLimits.reader.headTimeout = std::chrono::seconds(options->headTimeout);
        serverLimits.reader.idleTimeout = std::chrono::seconds(options->idleTimeout);
        serverLimits.reader.bodyMinRate = options->bodyMinRate;
        serverLimits.reader.bodyRateWindow = std::chrono::seconds(options->bodyRateWindow);
        // Taken from storage, so the reader's temporary files belong under the same data folder as
        // the media.
        serverLimits.reader.tempDir = storage.tempDir();
        HttpServer server(service, serverLimits);
        // The port announced below is the one listen() returns, not the one asked for.
        const unsigned short port = server.listen(options->host, options->port);

        boost::asio::io_context signals_ioc;
        boost::asio::signal_set signals(signals_ioc, SIGINT, SIGTERM);
        // The wait has to be queued before the thread starts, as run() returns at once when it has
        // no work. It is queued once, so only the first signal calls stop().
        signals.async_wait([&server](const boost::system::error_code& ec, int) {
            if (!ec) {
                server.stop();
            }
        });
        std::thread signalThread([&signals_ioc] { signals_ioc.run(); });

        // A colon in the host means an IPv6 address, which needs brackets to set it apart from the
        // port: "::1" and 8080 print as [::1]:8080.
        const bool v6 = options->host.find(':') != std::string::npos;
        std::printf(v6 ? "listening on [%s]:%u\n" : "listening on %s:%u\n", options->host.c_str(),
                    static_cast<unsigned>(port));
        // Output to a pipe or file is buffered in full, so without the flush a waiting parent
        // process would not see the line while the server runs.
        std::fflush(stdout);
        server.run();
        // If run() ended without a signal, the wait is still pending: cancelling ends it with an
        // error code, which the handler ignores. The thread must be joined before it is destroyed,
        // or the program would terminate.
        signals.cancel();
        signals_ioc.stop();
        signalThread.join();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trevanda-server: %s\n", e.what());
        return 1;
    }
}
