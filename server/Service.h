#pragma once

#include "Exchange.h"
#include "Passwords.h"
#include "QueryKeys.h"
#include "Storage.h"

#include <optional>

// The service's scripts and pages: one request in, one reply out. Knows nothing of sockets.
class Service {
  public:
    explicit Service(Storage& storage) : storage_(storage) {}

    ServiceReply handle(const ServiceRequest& request);

    // A multipart body that could not be read, or one past the size limit.
    static ServiceReply badRequest(std::string_view text);
    static ServiceReply tooLarge();

    Storage& storage() { return storage_; }
    Passwords& passwords() { return passwords_; }

  private:
    struct Caller {
        AccountRecord account;
        std::optional<AdventureRecord> adventure;
    };

    ServiceReply script(const std::string& name, const ServiceRequest& request,
                        const RequestTarget& target);
    ServiceReply media(const std::string& path);

    // Checks the keys, the login and password and, when asked, that Pfx is the caller's.
    // On refusal returns nothing and sets the reply.
    std::optional<Caller> authorise(const RequestTarget& target, bool needsPrefix,
                                    ServiceReply& refusal);

    ServiceReply login(const Caller& caller);
    ServiceReply list(const Caller& caller);
    ServiceReply newAccount(const RequestTarget& target);
    ServiceReply newAdventure(const Caller& caller, const RequestTarget& target);
    ServiceReply listTexts(const Caller& caller, TextKind kind);
    ServiceReply listMedia(const Caller& caller);
    ServiceReply getText(const Caller& caller, TextKind kind, const std::string* name);
    ServiceReply putText(const Caller& caller, TextKind kind, const std::string* name,
                         const ServiceRequest& request);
    ServiceReply putMedia(const Caller& caller, const std::string* name,
                          const ServiceRequest& request);

    Storage& storage_;
    Passwords passwords_;
};

ServiceReply textReply(std::string body, unsigned status = 200);
