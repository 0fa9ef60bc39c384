/*
 * Builds HTML pages as strings declared as Windows-1252. adventurePage fills one from an
 * adventure's record and file names in the storage, while vipPage is fixed text; both get their
 * frame from page. Stored text has to be escaped where it enters the markup, since page escapes
 * its title but takes the body as finished HTML.
 */
#include "HtmlPages.h"

#include "Messages.h"
#include "Names.h"

namespace {

std::string page(std::string_view title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"pt\"><head><meta charset=\"windows-1252\"><title>" +
           htmlEscape(title) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

// The heading goes in unescaped, so it must be fixed text; the items are escaped here and must
// come raw.
std::string listSection(std::string_view heading, const std::vector<std::string>& items) {
    std::string html = "<h2>" + win1252(heading) + "</h2>\n<ul>\n";
    for (const auto& item : items) {
        html += "<li>" + htmlEscape(item) + "</li>\n";
    }
    return html + "</ul>\n";
}

bool isPicture(std::string_view name) {
    const auto type = names::mediaType(name);
    return type.substr(0, 6) == "image/";
}

}  // namespace

// Must run just once on a text, as a second call would escape the & of each entity again. Both
// kinds of quote are covered, so the result also fits inside an attribute value.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string percentEncode(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE3 would be negative and index outside hex; as
        // unsigned it gives %E3, from 14 and 3.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

std::string adventurePage(Storage& storage, std::string_view idx, std::string_view prefix) {
    const auto adventure = storage.adventure(prefix);
    // An unknown prefix and a wrong owner give the same page. idx is compared as text, so 007 does
    // not match owner 7.
    if (!adventure || std::to_string(adventure->owner) != idx) {
        return page("Trevanda", "<h1>" + win1252("Adventure não encontrado!") + "</h1>\n");
    }
    std::string name = adventure->name;
    for (auto& c : name) {
        if (c == '_') {
            c = ' ';
        }
    }
    std::string body = "<h1>" + htmlEscape(name) + "</h1>\n<p>" + win1252("Prefixo: ") +
                       htmlEscape(adventure->prefix) + "</p>\n";
    const auto media = storage.mediaNames(adventure->id);
    for (const auto& file : media) {
        if (isPicture(file)) {
            // The raw name is encoded for the URL and, separately, escaped for the attribute; a /
            // in it becomes %2F and so adds no path step.
            body += "<img src=\"/velmora/zanpo/" + percentEncode(adventure->prefix + "-" + file) +
                    "\" alt=\"" + htmlEscape(file) + "\">\n";
        }
    }
    body += listSection("Scripts", storage.textNames(adventure->id, TextKind::Script));
    body += listSection("Objetos", storage.textNames(adventure->id, TextKind::Object));
    body += listSection("Arquivos", media);
    return page(name, body);
}

std::string vipPage() {
    // The text carries its own tags, so it must not pass through htmlEscape, which would show them
    // as text.
    return page("Trevanda VIP",
                win1252("<h1>Acesso VIP</h1>\n<p>Contas VIP do Trevanda publicam adventures sem "
                        "limite de arquivos e jogam todos os adventures do serviço.</p>\n<p>Este "
                        "é o serviço local de demonstração: aqui todas as contas têm o mesmo "
                        "acesso.</p>\n"));
}
