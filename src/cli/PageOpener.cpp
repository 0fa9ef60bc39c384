/*
 * Rebuilds an address from characters a URL may hold, checks its scheme and length, then prints it
 * and passes it to the desktop. openInBrowser() drives this; since openerAddress() throws on a bad
 * address, nothing is printed or opened in that case.
 */
#include "cli/PageOpener.h"

#include <string_view>

#include "cli/Console.h"
#include "cli/ExitCode.h"

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// RFC 3986: before the query, anything of the unreserved and reserved sets; in the query,
// only what a query may hold, so no value adds a fragment.
bool mayStay(char c, bool inQuery) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos) {
        return true;
    }
    return !inQuery && std::string_view("#[]").find(c) != std::string_view::npos;
}

}  // namespace

QString openerAddress(const QString& address) {
    const QByteArray bytes = address.toUtf8();
    QByteArray built;
    bool inQuery = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool escape = c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) &&
                            isHexDigit(bytes.at(i + 2));
        // Set at the first "?" and never cleared, so a later "#" is encoded.
        inQuery = inQuery || c == '?';
        if (escape || mayStay(c, inQuery)) {
            built += c;
        } else {
            // Where char is signed, a byte above 0x7F would be negative and shift to a negative
            // index.
            const auto byte = static_cast<unsigned char>(c);
            built += '%';
            built += "0123456789ABCDEF"[byte >> 4];
            built += "0123456789ABCDEF"[byte & 0xF];
        }
    }
    QString opened = QString::fromLatin1(built);
    const bool web = opened.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     opened.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // Checked after encoding, as one character can grow to three per byte; the built text is all
    // ASCII, so its size is also its byte count.
    if (!web || opened.size() > kMaxOpenedAddress) {
        throw CommandStop{kUnreachable,
                          QStringLiteral("O endereço da página do jogo não pode ser aberto: %1")
                              .arg(shown(opened, 120))};
    }
    return opened;
}

void openInBrowser(const QString& address) {
    const QString opened = openerAddress(address);
    printOut(shown(opened, kMaxOpenedAddress));
    openWithDesktop(opened);
}
