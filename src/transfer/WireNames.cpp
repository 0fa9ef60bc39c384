/*
 * Collects the reasons why a file name may not survive in a request address, and tests whether
 * Windows-1252 can hold it.
 */
#include "transfer/WireNames.h"

#include "common/Win1252.h"

QStringList wireNameProblems(const QString& name) {
    QStringList problems;
    const struct {
        QChar character;
        const char* reason;
    } faults[] = {
        {QLatin1Char(' '),
         "tem espaço: um servidor web padrão recusa o pedido (400) e o upload "
         "para nele"},
        {QLatin1Char('&'), "tem \"&\": o servidor corta o nome ali"},
        {QLatin1Char('+'), "tem \"+\": o servidor o lê como espaço"},
        {QLatin1Char('#'), "tem \"#\": o endereço é cortado ali"},
        {QLatin1Char('%'), "tem \"%\": o servidor lê o que segue como um código"},
    };
    // A reason is added once however often its character occurs: "a b&c d" gives two.
    for (const auto& fault : faults) {
        if (name.contains(fault.character)) {
            problems << QString::fromUtf8(fault.reason);
        }
    }
    if (!holdsInWin1252(name)) {
        problems << QStringLiteral("tem caracteres fora do Windows-1252: não é enviado");
    }
    return problems;
}

bool holdsInWin1252(const QString& name) {
    // A character the code page lacks does not survive the way there and back, so the comparison
    // fails.
    return fromWin1252(toWin1252(name)) == name;
}
