#include "adventure/LocalAdventure.h"

#include <QDir>
#include <initializer_list>

#include "adventure/DefinitionsFile.h"
#include "adventure/PlainFiles.h"
#include "core/FormPort.h"
#include "core/SharedState.h"

namespace {

// The folder list gives bare folder names; anything else must not reach outside AppDir.
bool isBareFolderName(const QString& item) {
    return !item.isEmpty() && item != QLatin1String(".") && item != QLatin1String("..") &&
           !item.contains(QLatin1Char('/')) && !item.contains(QLatin1Char('\\')) &&
           !item.contains(QChar(0));
}

}  // namespace

QStringList ListFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash + 1 == pattern.size()) {
        return {};
    }
    const QDir folder(pattern.left(slash + 1));
    return folder.entryList({pattern.mid(slash + 1)}, plainFiles, QDir::Unsorted);
}

void LocalAdventure::AdventsClick(const QString& item) {
    const QString folder = state_.AppDir + item + QLatin1Char('/');
    if (!state_.AppDir.isEmpty() && isBareFolderName(item) &&
        findDefinitionsFile(folder, item).has_value()) {
        form_.showMessage(QStringLiteral("Esta pasta contém um adventure válido!"));
        form_.setText(Ctl::lbNog, item);
        state_.AdvName = item;
        state_.AdvDir = folder;
        form_.setIntegrateVisible(true);
        return;
    }
    form_.showMessage(QStringLiteral("Esta pasta NÃO É um adventure válido!"));
    form_.setText(Ctl::lbNog, QString());
    state_.AdvName.clear();
    state_.AdvDir.clear();
    form_.setIntegrateVisible(false);
}

void LocalAdventure::btIntClick() {
    form_.showPage(Page::UpdDwn);
    state_.LocalTotal = 0;
    const auto count = [this](Ctl label, std::initializer_list<const char*> extensions) {
        qint32 sum = 0;
        for (const char* extension : extensions) {
            state_.lsFiles =
                ListFiles(state_.AdvDir + QStringLiteral("*.") + QLatin1String(extension));
            sum += qint32(state_.lsFiles.size());
        }
        form_.setText(label, QString::number(sum));
        state_.LocalTotal += sum;
    };
    count(Ctl::lbTotScp, {"scp"});
    count(Ctl::lbTotObj, {"obj"});
    count(Ctl::lbTotImg, {"png", "gif", "jpg"});
    count(Ctl::lbTotSom, {"wav", "mp3", "ogg"});
    form_.showMessage(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
}

void LocalAdventure::btEx1Click() {
    const QString name = form_.text(Ctl::lbNog);
    if (nothingSelected(name) || state_.AdvDir.isEmpty()) {
        form_.showMessage(QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return;
    }
    form_.OpenWithShell(state_.AdvDir + name + QStringLiteral(".exe"), QString());
}
