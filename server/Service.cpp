/*
 * Turns a request into a reply for a fixed set of .php script names, for stored media files and
 * for two HTML pages. A request first passes admit() with its head alone, which settles how large
 * a body may come and reserves room for an upload, and then handle(), which leads it to script(),
 * media() or a page. Uploads go through authorise() and namesOk() in both stages, so handle()
 * repeats the checks rather than lean on what admit() found. The login throttle, the body room and
 * the account counts are shared between requests, while records and files live in Storage.
 */
#include "Service.h"

#include "HtmlPages.h"
#include "Messages.h"
#include "Multipart.h"
#include "Names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

// Scripts and media share this folder: a rest that ends in ".php" is looked up as a script, any
// other rest is read as PREFIX-FILENAME.
constexpr std::string_view kScriptFolder = "/velmora/zanpo/";
constexpr std::string_view kAdventurePage = "/html/vastrema/velmora.php";
constexpr std::string_view kVipPage = "/html/vastrema/pags/asvip.htm";

// Every line, the last one included, ends in CRLF, so an empty list gives "Ok\r\n" and the list
// {"a", "b"} gives "Ok\r\na\r\nb\r\n".
std::string okLines(const std::vector<std::string>& lines) {
    std::string body = "Ok\r\n";
    for (const auto& line : lines) {
        body += line;
        body += "\r\n";
    }
    return body;
}

// The longest a login waits for other checks of the same login to end.
constexpr auto kCheckWait = std::chrono::seconds(20);

// Bodies of requests other than uploads: none is expected, a small one is tolerated.
constexpr std::uint64_t kSmallBody = 16 * 1024;

// What an upload's body brings besides the file itself: the form's boundaries and headings.
constexpr std::uint64_t kFormFraming = 16 * 1024;

// One row of the dispatch table. `post` fixes the single method the script takes, `needsLogin`
// sends it through authorise(), and `needsPrefix` makes Pfx a required key that must name an
// adventure of the caller.
struct Script {
    std::string_view name;
    bool post;
    bool needsLogin;
    bool needsPrefix;
};

// Matches the whole name, case included. The result points into the static table and not into
// `name`, so admit() may pass a temporary string and keep the pointer.
const Script* findScript(std::string_view name) {
    static constexpr std::array<Script, 14> kScripts = {{
        {"velLog.php", false, true, false},
        {"velList.php", false, true, false},
        {"velNwUsr.php", false, false, false},
        {"vebNwAdv.php", false, true, false},
        {"velLsScp.php", false, true, true},
        {"velLsObj.php", false, true, true},
        {"velLsArq.php", false, true, true},
        {"velGtScp.php", false, true, true},
        {"velGtObj.php", false, true, true},
        {"velGtDef.php", false, true, true},
        {"velPtScp.php", true, true, true},
        {"velPtObj.php", true, true, true},
        {"velPtDef.php", true, true, true},
        {"velPtImg.php", true, true, true},
    }};
    for (const auto& s : kScripts) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// Swaps byte for byte, so the length stays the same and a size checked before the call still holds
// after it.
std::string underscored(std::string text) {
    for (auto& c : text) {
        if (c == ' ') {
            c = '_';
        }
    }
    return text;
}

}  // namespace

// The body goes out as the bytes given. Texts from msg are therefore passed through win1252() by
// the callers, while stored names and contents are appended as they are.
ServiceReply textReply(std::string body, unsigned status) {
    ServiceReply reply;
    reply.status = status;
    reply.contentType = std::string(kTextType);
    reply.body = std::move(body);
    return reply;
}

ServiceReply Service::badRequest(std::string_view text) {
    return textReply(win1252(text), 400);
}

ServiceReply Service::tooLarge() {
    return textReply(win1252(msg::tooLarge), 413);
}

// Only too many bodies at once is a 503. A full quota or disk is told with status 200, as stored()
// and noRoom() do for the same conditions, so the client finds the reason in the text.
ServiceReply Service::noRoomFor(BodyRoom::Verdict verdict) {
    if (verdict == BodyRoom::Verdict::TooMany) {
        return textReply(win1252(msg::busy), 503);
    }
    return textReply(
        win1252(verdict == BodyRoom::Verdict::NoQuota ? msg::quotaBytes : msg::diskFull));
}

// The body room gets a function instead of a number, so free space is measured anew when asked.
// The function captures `this` and reads storage_ and limits_, which are declared before room_ and
// so are set first.
Service::Service(Storage& storage, Limits limits)
    : storage_(storage),
      limits_(limits),
      room_(
          [this] {
              // Both values are capped at INT64_MAX before they become signed, so the difference
              // can't overflow and may go below zero. With 300 MiB free and a floor of 256 MiB it
              // gives 44 MiB; with 200 MiB free it gives minus 56 MiB.
              const auto free = static_cast<std::int64_t>(
                  std::min<std::uint64_t>(storage_.freeBytes(), INT64_MAX));
              return free -
                     static_cast<std::int64_t>(std::min<std::uint64_t>(limits_.minFree, INT64_MAX));
          },
          limits.maxBodies),
      throttle_(limits.logins),
      accounts_(limits.accountsPerAddress, limits.accountWindow) {}

Quota Service::quotaOf(const AccountRecord& account) const {
    return Quota{account.idx, limits_.accountBytes, limits_.accountFiles};
}

// A size exactly equal to the room left still passes. Passing the request's own hold keeps an
// upload from being counted twice, once as a body on its way and once as `size`.
std::optional<ServiceReply> Service::noRoom(std::uint64_t size, const BodyRoom::Hold* own) {
    if (room_.freeAfterBodies(own) < size) {
        return textReply(win1252(msg::diskFull));
    }
    return std::nullopt;
}

// Needs caller.adventure to be set and the item name to have passed namesOk(), as admit()
// arranges. For example, with a quota of 512 MiB, 510 MiB used and a 5 MiB item being replaced,
// the body may bring 2 + 5 MiB and 16 KiB of framing.
std::uint64_t Service::quotaLeft(const Caller& caller, const std::string& script,
                                 const RequestTarget& target) {
    const std::uint64_t used = storage_.usage(caller.account.idx).bytes;
    // An account already over its quota gets zero here instead of a wrapped huge number. It can
    // still replace an item with one of the same size, because the old size is added below.
    std::uint64_t left = used < limits_.accountBytes ? limits_.accountBytes - used : 0;
    std::optional<TextKind> kind;
    const std::string* name = nullptr;
    if (script == "velPtScp.php") {
        kind = TextKind::Script;
        name = target.key("Scp");
    } else if (script == "velPtObj.php") {
        kind = TextKind::Object;
        name = target.key("Obj");
    } else if (script == "velPtDef.php") {
        // Definitions have no name of their own: they are kept once per adventure under the empty
        // name, which is also what putText() and getText() use.
        kind = TextKind::Definitions;
    } else {
        name = target.key("Arq");
    }
    // An empty `kind` asks for a media file. An item not stored yet has no size and adds nothing
    // to the allowance.
    const auto replaced = storage_.storedSize(caller.adventure->id, kind, name ? *name : "");
    const std::uint64_t more = replaced.value_or(0) + kFormFraming;
    // The sum stops at the largest value, so an account limit set to that maximum stays unlimited
    // instead of wrapping to a small number.
    return left > UINT64_MAX - more ? UINT64_MAX : left + more;
}

// `okText` is used only when the item was really stored; both quota refusals go out with status
// 200 and their own text.
ServiceReply Service::stored(PutResult result, std::string okText) {
    switch (result) {
        case PutResult::OverBytes:
            return textReply(win1252(msg::quotaBytes));
        case PutResult::OverFiles:
            return textReply(win1252(msg::quotaFiles));
        case PutResult::Stored:
            break;
    }
    return textReply(std::move(okText));
}

// Works from the head only. A refusal ends the request before its body is read; without one,
// `bodyLimit` is the most the reader may take, and an accepted upload also carries a hold that
// must live until the request ends. Exceptions become a 500 refusal and don't leave this method.
Admission Service::admit(const ServiceRequest& head) {
    Admission admission;
    admission.bodyLimit = kSmallBody;
    try {
        const RequestTarget target = parseTarget(head.rawTarget);
        const std::string& path = target.path;
        // Media paths and pages aren't scripts: they leave `found` null, must come as GET and keep
        // the small body limit. Whether they exist is left to handle().
        const bool isScript = path.starts_with(kScriptFolder) && path.ends_with(".php");
        const Script* found = isScript ? findScript(path.substr(kScriptFolder.size())) : nullptr;
        if (isScript && found == nullptr) {
            admission.refusal = textReply(win1252(msg::notFound), 404);
        } else if (head.method != (found != nullptr && found->post ? "POST" : "GET")) {
            admission.refusal = textReply(win1252(msg::badMethod), 405);
        } else if (found != nullptr && found->post) {
            // Posts are the only requests whose login is checked this early, because only they may
            // bring a large body. The prefix is demanded too, since the quota and name checks need
            // the adventure.
            ServiceReply refusal;
            const auto caller = authorise(target, head.peer, true, refusal);
            // `refusal` is filled only by authorise() and namesOk(), so a blocked account needs
            // its own reply here, before the names are looked at.
            if (caller && caller->account.blocked) {
                admission.refusal = textReply(win1252(msg::blocked));
            } else if (!caller ||
                       !namesOk(std::string(found->name), target, *caller->adventure, refusal)) {
                admission.refusal = std::move(refusal);
            } else {
                // A body without a declared length may not fill the disk past the floor either.
                admission.bodyLimit = std::min(limits_.maxBody, room_.freeAfterBodies());
                if (head.length && *head.length > limits_.maxBody) {
                    // Too large for any upload: a disk under its floor says so first, else
                    // the reader does.
                    if (room_.freeAfterBodies() < *head.length) {
                        admission.refusal = noRoomFor(BodyRoom::Verdict::NoDisk);
                    }
                    return admission;
                }
                const std::string script(found->name);
                BodyRoom::Verdict verdict{};
                // The hold is taken last, after every check that can refuse, so a refused request
                // never occupies a place. `verdict` is read only when no hold came back.
                admission.hold = room_.reserve(caller->account.idx, head.peer, head.length,
                                               quotaLeft(*caller, script, target), verdict);
                if (!admission.hold) {
                    admission.refusal = noRoomFor(verdict);
                }
            }
        }
    } catch (const std::exception& error) {
        // The cause goes to the server's log only; the client gets a general text.
        std::fprintf(stderr, "trevanda-server: %s\n", error.what());
        admission.refusal = textReply(win1252(msg::serverError), 500);
    }
    return admission;
}

// The path alone picks the branch, and each branch checks the method itself: scripts by their
// table row, media and pages as GET only. Any standard exception below, such as a database error,
// ends as a 500 reply.
ServiceReply Service::handle(const ServiceRequest& request) {
    try {
        const RequestTarget target = parseTarget(request.rawTarget);
        const std::string& path = target.path;
        if (path.starts_with(kScriptFolder)) {
            const std::string name = path.substr(kScriptFolder.size());
            if (name.ends_with(".php")) {
                return script(name, request, target);
            }
            if (request.method != "GET") {
                return textReply(win1252(msg::badMethod), 405);
            }
            return media(name);
        }
        if (request.method != "GET") {
            return textReply(win1252(msg::badMethod), 405);
        }
        ServiceReply reply;
        reply.contentType = std::string(kHtmlType);
        if (path == kAdventurePage) {
            const std::string* idx = target.key("Idx");
            const std::string* pfx = target.key("Pfx");
            // Missing keys are passed on as empty strings, so the page is built in any case.
            reply.body = adventurePage(storage_, idx ? *idx : "", pfx ? *pfx : "");
            return reply;
        }
        if (path == kVipPage) {
            reply.body = vipPage();
            return reply;
        }
        return textReply(win1252(msg::notFound), 404);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trevanda-server: %s\n", error.what());
        return textReply(win1252(msg::serverError), 500);
    }
}

// Checks run from cheap to costly: the name, the method, then the password. The branches below may
// rely on `caller->adventure` being set for each script whose table row has `needsPrefix`.
ServiceReply Service::script(const std::string& name, const ServiceRequest& request,
                             const RequestTarget& target) {
    const Script* found = findScript(name);
    if (found == nullptr) {
        return textReply(win1252(msg::notFound), 404);
    }
    if (request.method != (found->post ? "POST" : "GET")) {
        return textReply(win1252(msg::badMethod), 405);
    }
    // velNwUsr.php is the only row without a login, so this test stands for its name. A second
    // such script would need a test by name here.
    if (!found->needsLogin) {
        return newAccount(target, request.peer);
    }
    ServiceReply refusal;
    const auto caller = authorise(target, request.peer, found->needsPrefix, refusal);
    if (!caller) {
        return refusal;
    }
    // Comes before the blocked test on purpose of order: a blocked account can still log in and
    // learns of its state from the last line of the reply.
    if (name == "velLog.php") {
        return login(*caller);
    }
    if (caller->account.blocked) {
        return textReply(win1252(msg::blocked));
    }
    if (name == "velList.php") {
        return list(*caller);
    }
    if (name == "vebNwAdv.php") {
        return newAdventure(*caller, target);
    }
    if (name == "velLsScp.php") {
        return listTexts(*caller, TextKind::Script);
    }
    if (name == "velLsObj.php") {
        return listTexts(*caller, TextKind::Object);
    }
    if (name == "velLsArq.php") {
        return listMedia(*caller);
    }
    if (name == "velGtScp.php") {
        return getText(*caller, TextKind::Script, target.key("Scp"));
    }
    if (name == "velGtObj.php") {
        return getText(*caller, TextKind::Object, target.key("Obj"));
    }
    if (name == "velGtDef.php") {
        return getText(*caller, TextKind::Definitions, nullptr);
    }
    if (name == "velPtScp.php") {
        return putText(*caller, TextKind::Script, target.key("Scp"), request);
    }
    if (name == "velPtObj.php") {
        return putText(*caller, TextKind::Object, target.key("Obj"), request);
    }
    if (name == "velPtDef.php") {
        return putText(*caller, TextKind::Definitions, nullptr, request);
    }
    // What remains is velPtImg.php. A new row in the table without a branch above would end up
    // here and be treated as a media upload.
    return putMedia(*caller, target.key("Arq"), request);
}

std::optional<Service::Caller> Service::authorise(const RequestTarget& target,
                                                  const std::string& peer, bool needsPrefix,
                                                  ServiceReply& refusal) {
    const std::string* login = target.key("Login");
    const std::string* password = target.key("Senha");
    const std::string* prefix = target.key("Pfx");
    std::string missing;
    // Gathers every absent key, so one reply can name them all, as in "Login, Pfx". When no prefix
    // is needed, the address of `missing` serves as a stand-by that is never null; only the
    // pointer is tested, not the text.
    for (const auto& [key, value] : {std::pair{"Login", login}, std::pair{"Senha", password},
                                     std::pair{"Pfx", needsPrefix ? prefix : &missing}}) {
        if (value == nullptr) {
            missing += missing.empty() ? "" : ", ";
            missing += key;
        }
    }
    if (!missing.empty()) {
        refusal = textReply(win1252(msg::missingKeys) + missing + ".");
        return std::nullopt;
    }
    // No login is longer; longer ones are counted as their first bytes.
    const std::string_view counted = std::string_view(*login).substr(0, names::kMaxLoginBytes);
    // May block for up to kCheckWait. When it returns false no check was started, which is why the
    // object that calls end() is created only after this point.
    if (!throttle_.start(counted, peer, LoginThrottle::Clock::now() + kCheckWait)) {
        refusal = textReply(win1252(msg::tooManyFailures));
        return std::nullopt;
    }
    // Ends the check however it ends; only a wrong password counts as a failure, only a right
    // one as a login.
    struct Check {
        LoginThrottle& throttle;
        std::string_view login;
        const std::string& peer;
        LoginThrottle::Outcome outcome = LoginThrottle::Outcome::Unknown;
        ~Check() { throttle.end(login, peer, LoginThrottle::Clock::now(), outcome); }
    } check{throttle_, counted, peer};
    // A login over the limit can't belong to an account made by newAccount(), so it isn't looked
    // up and is handled like an unknown one.
    auto account = login->size() <= names::kMaxLoginBytes ? storage_.account(*login)
                                                          : std::optional<AccountRecord>();
    // An unknown login still reaches verify(), with a null hash. The account is dereferenced right
    // after, so verify() has to return false in that case.
    if (!passwords_.verify(*login, *password, account ? &account->passwordHash : nullptr, peer)) {
        check.outcome = LoginThrottle::Outcome::Failed;
        refusal = textReply(win1252(msg::badLogin));
        return std::nullopt;
    }
    // Set before the prefix is looked at: a right password with a wrong Pfx is a login that
    // succeeded and doesn't count as a failure.
    check.outcome = LoginThrottle::Outcome::Succeeded;
    Caller caller{std::move(*account), std::nullopt};
    if (needsPrefix) {
        caller.adventure = storage_.adventure(*prefix);
        // An unknown prefix and one owned by another account get the same reply.
        if (!caller.adventure || caller.adventure->owner != caller.account.idx) {
            refusal = textReply(win1252(msg::noAdventure));
            return std::nullopt;
        }
    }
    return caller;
}

// The client gets twelve values in a fixed order, so a line may not be dropped: "-" keeps the
// place of those without a value. The last line is "*" for a blocked account.
ServiceReply Service::login(const Caller& caller) {
    const AccountRecord& a = caller.account;
    const std::array<std::string, 12> lines = {
        "Ok",
        a.login,
        underscored(a.name),
        a.email,
        std::to_string(a.idx),
        a.vip,
        "-",
        a.elements,
        a.cda,
        "-",
        a.valid,
        a.blocked ? "*" : "-",
    };
    std::string body;
    // CRLF stands between lines only, so unlike okLines() the reply has none at its end.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        body += (i == 0 ? "" : "\r\n") + lines[i];
    }
    return textReply(std::move(body));
}

ServiceReply Service::list(const Caller& caller) {
    std::vector<std::string> lines;
    for (const auto& adventure : storage_.adventuresOf(caller.account.idx)) {
        lines.push_back(adventure.name + "|" + adventure.prefix);
    }
    return textReply(okLines(lines));
}

// The cheap checks run first, then the address's allowance, and the password is hashed only when
// all of them passed. The unique login in the database has the last word.
ServiceReply Service::newAccount(const RequestTarget& target, const std::string& peer) {
    const std::string* login = target.key("Login");
    const std::string* password = target.key("Senha");
    const std::string* email = target.key("Email");
    const std::string* name = target.key("Nome");
    if (!login || !password || !email || !name || login->empty() || password->empty() ||
        email->empty() || name->empty()) {
        return textReply(win1252(msg::emptyFields));
    }
    if (login->size() > names::kMaxLoginBytes || password->size() > names::kMaxLoginBytes) {
        return textReply(win1252(msg::tooLong));
    }
    if (!names::loginCharsOk(*login)) {
        return textReply(win1252(msg::badLoginChars));
    }
    if (email->size() > names::kMaxFieldBytes || name->size() > names::kMaxFieldBytes) {
        return textReply(win1252(msg::fieldTooLong));
    }
    // A taken login costs no hash.
    if (storage_.account(*login)) {
        return textReply(win1252(msg::loginTaken));
    }
    {
        // full() and start() share one lock, so two requests from the same address can't both see
        // the last free place and take it.
        std::lock_guard lock(accountsMutex_);
        if (accounts_.full(peer, WindowCounts::Clock::now())) {
            return textReply(win1252(msg::tooManyAccounts));
        }
        accounts_.start(peer);
    }
    // Only an account made counts against the address.
    struct Attempt {
        Service& service;
        const std::string& peer;
        bool created = false;
        // Runs on every way out after start(), exceptions from hashing or the database included,
        // so a started attempt is always ended. The time spent hashing passes without the lock
        // held.
        ~Attempt() {
            std::lock_guard lock(service.accountsMutex_);
            service.accounts_.end(peer, WindowCounts::Clock::now(), created);
        }
    } attempt{*this, peer};
    AccountRecord account;
    account.login = *login;
    account.passwordHash = passwords_.hash(*password, peer);
    account.email = *email;
    account.name = underscored(*name);
    account.vip = win1252("Não");
    account.elements = "0";
    account.cda = "0";
    account.valid = "31/12/2099";
    // Another request may have taken the login while this one was hashing. The insert then returns
    // false, and the attempt ends without counting.
    if (!storage_.addAccount(account)) {
        return textReply(win1252(msg::loginTaken));
    }
    attempt.created = true;
    return textReply(win1252(msg::accountCreated));
}

ServiceReply Service::newAdventure(const Caller& caller, const RequestTarget& target) {
    const std::string* prefix = target.key("Pfx");
    const std::string* idx = target.key("Idx");
    const std::string* name = target.key("Nom");
    if (!prefix || !idx || !name) {
        return textReply(win1252(msg::missingKeys) + "Pfx, Idx, Nom.");
    }
    // Compared as text, so Idx must be written exactly as the server writes it: for account 7, "7"
    // passes and "07" doesn't.
    if (*idx != std::to_string(caller.account.idx)) {
        return textReply(win1252(msg::wrongIdx));
    }
    if (name->empty()) {
        return textReply(win1252(msg::noAdventureName));
    }
    if (name->size() > names::kMaxFieldBytes) {
        return textReply(win1252(msg::fieldTooLong));
    }
    if (!names::prefixLengthOk(*prefix)) {
        return textReply(win1252(msg::prefixLength));
    }
    if (!names::prefixCharsOk(*prefix)) {
        return textReply(win1252(msg::prefixChars));
    }
    // Prefixes are unique across all accounts, not per owner, because media and pages are found by
    // prefix alone. The insert itself detects a taken one, so two requests at once can't both get
    // it.
    if (!storage_.addAdventure(*prefix, underscored(*name), caller.account.idx)) {
        return textReply(win1252(msg::prefixTaken));
    }
    return textReply("Ok");
}

ServiceReply Service::listTexts(const Caller& caller, TextKind kind) {
    return textReply(okLines(storage_.textNames(caller.adventure->id, kind)));
}

ServiceReply Service::listMedia(const Caller& caller) {
    return textReply(okLines(storage_.mediaNames(caller.adventure->id)));
}

// `name` may be null only for definitions, which are stored under the empty name. The stored bytes
// follow "Ok" and CRLF unchanged.
ServiceReply Service::getText(const Caller& caller, TextKind kind, const std::string* name) {
    if (kind != TextKind::Definitions) {
        if (name == nullptr) {
            return textReply(win1252(msg::missingKeys) +
                             (kind == TextKind::Script ? "Scp." : "Obj."));
        }
        if (!names::plainFileName(*name)) {
            return textReply(win1252(msg::badName));
        }
    }
    const auto content = storage_.text(caller.adventure->id, kind, name ? *name : "");
    if (!content) {
        const std::string_view text = kind == TextKind::Script   ? msg::noScript
                                      : kind == TextKind::Object ? msg::noObject
                                                                 : msg::noDefinitions;
        return textReply(win1252(text));
    }
    return textReply("Ok\r\n" + *content);
}

namespace {
// The one form field a put needs; on failure sets a 400 reply.
std::optional<FormField> formField(const ServiceRequest& request, std::string_view field, bool file,
                                   ServiceReply& refusal) {
    const auto boundary = multipartBoundary(request.contentType);
    std::optional<FormField> found;
    if (boundary) {
        // `found` stays empty both when the content type has no boundary and when the field isn't
        // there; the two cases are told apart below.
        found = findFormField(request.body, *boundary, field);
    }
    // The kind must match as well: a file sent where text is expected, or the reverse, is refused
    // like a missing field.
    if (!found || found->isFile != file) {
        // The whole body is parsed only on this failing path, to tell a well-formed form that
        // lacks the field from a body that can't be read.
        refusal =
            boundary && parseMultipart(request.body, *boundary)
                ? textReply(win1252(msg::missingField) + "\"" + std::string(field) + "\"!", 400)
                : Service::badRequest(msg::badMultipart);
        return std::nullopt;
    }
    return found;
}
}  // namespace

// Called from admit() before the body is read and again by the put methods. Definitions carry no
// name, so they pass at once.
bool Service::namesOk(const std::string& script, const RequestTarget& target,
                      const AdventureRecord& adventure, ServiceReply& refusal) {
    if (script == "velPtDef.php") {
        return true;
    }
    const bool media = script == "velPtImg.php";
    // Any script name other than the three compared here is taken as velPtObj.php, so callers must
    // pass one of the four put scripts.
    const char* key = media ? "Arq" : script == "velPtScp.php" ? "Scp" : "Obj";
    const std::string* name = target.key(key);
    if (name == nullptr) {
        refusal = textReply(win1252(msg::missingKeys) + key + ".");
        return false;
    }
    if (!names::plainFileName(*name)) {
        refusal = textReply(win1252(msg::badName));
        return false;
    }
    if (media && !names::mediaName(*name)) {
        refusal = textReply(win1252(msg::mediaType));
        return false;
    }
    // Stored as NAME.scp or NAME.obj; a media file also as PREFIX-NAME by a browser.
    if (!names::fitsFileName(*name, media ? adventure.prefix.size() + 1 : 4)) {
        // The test leaves room for what is added to the name: 4 bytes for ".scp" or ".obj", or the
        // prefix and its dash, which for a prefix of 5 bytes makes 6.
        refusal = textReply(win1252(msg::nameTooLong));
        return false;
    }
    return true;
}

// `name` must come from the same target that is parsed again here, since namesOk() checks the key
// in the target and not the pointer. It is null for definitions.
ServiceReply Service::putText(const Caller& caller, TextKind kind, const std::string* name,
                              const ServiceRequest& request) {
    ServiceReply refusal;
    const RequestTarget target = parseTarget(request.rawTarget);
    const char* script = kind == TextKind::Script   ? "velPtScp.php"
                         : kind == TextKind::Object ? "velPtObj.php"
                                                    : "velPtDef.php";
    if (!namesOk(script, target, *caller.adventure, refusal)) {
        return refusal;
    }
    const auto texto = formField(request, "texto", false, refusal);
    if (!texto) {
        return refusal;
    }
    // Free space may have changed since the head was admitted, so the disk is asked again with the
    // real size, leaving out this request's own hold.
    if (auto full = noRoom(texto->data.size(), request.hold.get())) {
        return std::move(*full);
    }
    return stored(storage_.putText(caller.adventure->id, kind, name ? *name : "", texto->data,
                                   quotaOf(caller.account)),
                  "Ok");
}

ServiceReply Service::putMedia(const Caller& caller, const std::string* name,
                               const ServiceRequest& request) {
    ServiceReply refusal;
    if (!namesOk("velPtImg.php", parseTarget(request.rawTarget), *caller.adventure, refusal)) {
        return refusal;
    }
    const auto img = formField(request, "Img", true, refusal);
    if (!img) {
        return refusal;
    }
    if (auto full = noRoom(img->data.size(), request.hold.get())) {
        return std::move(*full);
    }
    // `*name` can be read because namesOk() has refused a target without Arq. Storage checks the
    // quota once more with the exact size, as the allowance given to the body included framing.
    return stored(
        storage_.putMedia(caller.adventure->id, *name, img->data, quotaOf(caller.account)),
        win1252(msg::mediaReceived) + *name + " (" + std::to_string(img->data.size()) + " bytes)");
}

ServiceReply Service::media(const std::string& path) {
    // PREFIX-FILENAME; a browser following our page sends it percent-encoded.
    for (const std::string& candidate : {path, percentDecode(path)}) {
        // The first dash ends the prefix, so further dashes belong to the file: "abc-old-map.png"
        // is the file "old-map.png" of the adventure "abc".
        const auto dash = candidate.find('-');
        if (dash == std::string::npos) {
            continue;
        }
        const std::string prefix = candidate.substr(0, dash);
        const std::string file = candidate.substr(dash + 1);
        // The test is made on each candidate after decoding, so a separator that was hidden by
        // percent-encoding is judged in its plain form.
        if (!names::plainFileName(file)) {
            continue;
        }
        const auto adventure = storage_.adventure(prefix);
        if (!adventure) {
            continue;
        }
        // The raw path is tried first and wins when both forms match. The reply carries the open
        // file instead of a body.
        if (auto opened = storage_.openMedia(adventure->id, file)) {
            ServiceReply reply;
            reply.contentType = std::string(names::mediaType(file));
            reply.file = std::move(opened);
            return reply;
        }
    }
    return textReply(win1252(msg::notFound), 404);
}
