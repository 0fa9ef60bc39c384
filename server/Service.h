#pragma once

#include "Exchange.h"
#include "LoginThrottle.h"
#include "Passwords.h"
#include "QueryKeys.h"
#include "Storage.h"
#include "WindowCounts.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

// What the head of a request earns it: a refusal, or the largest body it may bring.
struct Admission {
    std::optional<ServiceReply> refusal;
    std::uint64_t bodyLimit = 0;
    // An upload's room, held until its request ends.
    std::shared_ptr<BodyRoom::Hold> hold;
};

// The service's scripts and pages: one request in, one reply out. Knows nothing of sockets.
class Service {
  public:
    struct Limits {
        std::uint64_t maxBody = std::uint64_t{256} << 20;
        LoginThrottle::Limits logins;
        std::uint64_t accountBytes = std::uint64_t{512} << 20;
        std::uint64_t accountFiles = 10000;
        std::size_t accountsPerAddress = 5;
        std::chrono::seconds accountWindow{3600};
        // Uploads are refused rather than leave less than this free on the data's disk.
        std::uint64_t minFree = std::uint64_t{256} << 20;
        // Uploads on their way at once per account, and per client address.
        std::size_t maxBodies = 24;
    };

    Service(Storage& storage, Limits limits);

    // Judges a request by its head (method, target, the caller's address), before its body
    // is read: only an upload by its owner may bring a large body.
    Admission admit(const ServiceRequest& head);
    ServiceReply handle(const ServiceRequest& request);

    // A multipart body that could not be read, or one past the size limit.
    static ServiceReply badRequest(std::string_view text);
    static ServiceReply tooLarge();
    // A body that found no room on the disk or in its account.
    static ServiceReply noRoomFor(BodyRoom::Verdict verdict);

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
    std::optional<Caller> authorise(const RequestTarget& target, const std::string& peer,
                                    bool needsPrefix, ServiceReply& refusal);
    // A put's item name, checked from the head; on refusal sets the reply.
    bool namesOk(const std::string& script, const RequestTarget& target,
                 const AdventureRecord& adventure, ServiceReply& refusal);

    ServiceReply login(const Caller& caller);
    ServiceReply list(const Caller& caller);
    ServiceReply newAccount(const RequestTarget& target, const std::string& peer);
    // The refusal when `size` more bytes would leave the disk under its floor, once the
    // bodies on their way (but `own`) have come, or nothing.
    std::optional<ServiceReply> noRoom(std::uint64_t size, const BodyRoom::Hold* own);
    // What an upload's body may still bring into its account: the quota left, plus what the
    // item it replaces keeps now, plus its form's framing.
    std::uint64_t quotaLeft(const Caller& caller, const std::string& script,
                            const RequestTarget& target);
    ServiceReply stored(PutResult result, std::string okText);
    Quota quotaOf(const AccountRecord& account) const;
    ServiceReply newAdventure(const Caller& caller, const RequestTarget& target);
    ServiceReply listTexts(const Caller& caller, TextKind kind);
    ServiceReply listMedia(const Caller& caller);
    ServiceReply getText(const Caller& caller, TextKind kind, const std::string* name);
    ServiceReply putText(const Caller& caller, TextKind kind, const std::string* name,
                         const ServiceRequest& request);
    ServiceReply putMedia(const Caller& caller, const std::string* name,
                          const ServiceRequest& request);

    Storage& storage_;
    Limits limits_;
    Passwords passwords_;
    BodyRoom room_;
    LoginThrottle throttle_;
    std::mutex accountsMutex_;
    WindowCounts accounts_;  // accounts created per client address
};

ServiceReply textReply(std::string body, unsigned status = 200);
