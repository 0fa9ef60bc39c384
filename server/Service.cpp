#include "Service.h"

#include "HtmlPages.h"
#include "Messages.h"
#include "Multipart.h"
#include "Names.h"

#include <array>
#include <cstdio>
#include <exception>

namespace {

constexpr std::string_view kScriptFolder = "/velmora/zanpo/";
constexpr std::string_view kAdventurePage = "/html/vastrema/velmora.php";
constexpr std::string_view kVipPage = "/html/vastrema/pags/asvip.htm";

std::string okLines(const std::vector<std::string>& lines) {
    std::string body = "Ok\r\n";
    for (const auto& line : lines) {
        body += line;
        body += "\r\n";
    }
    return body;
}

std::string underscored(std::string text) {
    for (auto& c : text) {
        if (c == ' ') {
            c = '_';
        }
    }
    return text;
}

}  // namespace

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

ServiceReply Service::script(const std::string& name, const ServiceRequest& request,
                             const RequestTarget& target) {
    struct Script {
        std::string_view name;
        bool post;
        bool needsLogin;
        bool needsPrefix;
    };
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
    const Script* found = nullptr;
    for (const auto& s : kScripts) {
        if (s.name == name) {
            found = &s;
        }
    }
    if (found == nullptr) {
        return textReply(win1252(msg::notFound), 404);
    }
    if (request.method != (found->post ? "POST" : "GET")) {
        return textReply(win1252(msg::badMethod), 405);
    }
    if (!found->needsLogin) {
        return newAccount(target);
    }
    ServiceReply refusal;
    const auto caller = authorise(target, found->needsPrefix, refusal);
    if (!caller) {
        return refusal;
    }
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
    return putMedia(*caller, target.key("Arq"), request);
}

std::optional<Service::Caller> Service::authorise(const RequestTarget& target, bool needsPrefix,
                                                  ServiceReply& refusal) {
    const std::string* login = target.key("Login");
    const std::string* password = target.key("Senha");
    const std::string* prefix = target.key("Pfx");
    std::string missing;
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
    auto account = storage_.account(*login);
    if (!account || !passwords_.verify(*login, *password, account->passwordHash)) {
        refusal = textReply(win1252(msg::badLogin));
        return std::nullopt;
    }
    Caller caller{std::move(*account), std::nullopt};
    if (needsPrefix) {
        caller.adventure = storage_.adventure(*prefix);
        if (!caller.adventure || caller.adventure->owner != caller.account.idx) {
            refusal = textReply(win1252(msg::noAdventure));
            return std::nullopt;
        }
    }
    return caller;
}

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

ServiceReply Service::newAccount(const RequestTarget& target) {
    const std::string* login = target.key("Login");
    const std::string* password = target.key("Senha");
    const std::string* email = target.key("Email");
    const std::string* name = target.key("Nome");
    if (!login || !password || !email || !name || login->empty() || password->empty() ||
        email->empty() || name->empty()) {
        return textReply(win1252(msg::emptyFields));
    }
    if (login->size() > 16 || password->size() > 16) {
        return textReply(win1252(msg::tooLong));
    }
    if (!names::loginCharsOk(*login)) {
        return textReply(win1252(msg::badLoginChars));
    }
    AccountRecord account;
    account.login = *login;
    account.passwordHash = Passwords::hash(*password);
    account.email = *email;
    account.name = underscored(*name);
    account.vip = win1252("Não");
    account.elements = "0";
    account.cda = "0";
    account.valid = "31/12/2099";
    if (!storage_.addAccount(account)) {
        return textReply(win1252(msg::loginTaken));
    }
    return textReply(win1252(msg::accountCreated));
}

ServiceReply Service::newAdventure(const Caller& caller, const RequestTarget& target) {
    const std::string* prefix = target.key("Pfx");
    const std::string* idx = target.key("Idx");
    const std::string* name = target.key("Nom");
    if (!prefix || !idx || !name) {
        return textReply(win1252(msg::missingKeys) + "Pfx, Idx, Nom.");
    }
    if (*idx != std::to_string(caller.account.idx)) {
        return textReply(win1252(msg::wrongIdx));
    }
    if (name->empty()) {
        return textReply(win1252(msg::noAdventureName));
    }
    if (!names::prefixLengthOk(*prefix)) {
        return textReply(win1252(msg::prefixLength));
    }
    if (!names::prefixCharsOk(*prefix)) {
        return textReply(win1252(msg::prefixChars));
    }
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
const FormField* formField(const ServiceRequest& request, std::string_view field, bool file,
                           std::vector<FormField>& fields, ServiceReply& refusal) {
    const auto boundary = multipartBoundary(request.contentType);
    std::optional<std::vector<FormField>> parsed;
    if (boundary) {
        parsed = parseMultipart(request.body, *boundary);
    }
    if (!parsed) {
        refusal = Service::badRequest(msg::badMultipart);
        return nullptr;
    }
    fields = std::move(*parsed);
    const FormField* found = findField(fields, field);
    if (found == nullptr || found->isFile != file) {
        refusal = textReply(win1252(msg::missingField) + "\"" + std::string(field) + "\"!", 400);
        return nullptr;
    }
    return found;
}
}  // namespace

ServiceReply Service::putText(const Caller& caller, TextKind kind, const std::string* name,
                              const ServiceRequest& request) {
    if (kind != TextKind::Definitions) {
        if (name == nullptr) {
            return textReply(win1252(msg::missingKeys) +
                             (kind == TextKind::Script ? "Scp." : "Obj."));
        }
        if (!names::plainFileName(*name)) {
            return textReply(win1252(msg::badName));
        }
    }
    std::vector<FormField> fields;
    ServiceReply refusal;
    const FormField* texto = formField(request, "texto", false, fields, refusal);
    if (texto == nullptr) {
        return refusal;
    }
    storage_.putText(caller.adventure->id, kind, name ? *name : "", texto->data);
    return textReply("Ok");
}

ServiceReply Service::putMedia(const Caller& caller, const std::string* name,
                               const ServiceRequest& request) {
    if (name == nullptr) {
        return textReply(win1252(msg::missingKeys) + "Arq.");
    }
    if (!names::plainFileName(*name)) {
        return textReply(win1252(msg::badName));
    }
    if (!names::mediaName(*name)) {
        return textReply(win1252(msg::mediaType));
    }
    std::vector<FormField> fields;
    ServiceReply refusal;
    const FormField* img = formField(request, "Img", true, fields, refusal);
    if (img == nullptr) {
        return refusal;
    }
    storage_.putMedia(caller.adventure->id, *name, img->data);
    return textReply(win1252(msg::mediaReceived) + *name + " (" + std::to_string(img->data.size()) +
                     " bytes)");
}

ServiceReply Service::media(const std::string& path) {
    // PREFIX-FILENAME; a browser following our page sends it percent-encoded.
    for (const std::string& candidate : {path, percentDecode(path)}) {
        const auto dash = candidate.find('-');
        if (dash == std::string::npos) {
            continue;
        }
        const std::string prefix = candidate.substr(0, dash);
        const std::string file = candidate.substr(dash + 1);
        if (!names::plainFileName(file)) {
            continue;
        }
        const auto adventure = storage_.adventure(prefix);
        if (!adventure) {
            continue;
        }
        if (const auto record = storage_.media(adventure->id, file)) {
            ServiceReply reply;
            reply.contentType = std::string(names::mediaType(file));
            reply.file = record->file;
            return reply;
        }
    }
    return textReply(win1252(msg::notFound), 404);
}
