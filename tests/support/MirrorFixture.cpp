/*
 * Points the process at a scripted loopback server, fills the session's state by hand and builds
 * an adventure folder under a temporary directory, which the helpers then write, read and probe.
 */
#include "support/MirrorFixture.h"

#include <QDir>
#include <QFile>

#include "support/AdventureFolders.h"
#include "support/RequestBytes.h"

MirrorFixture::MirrorFixture() {
    settings.setSiteRoot(server.root());
    makeEmptyAdventure(appDir.path(), QStringLiteral("Jogo"));
    state.AppDir = appDir.path() + QLatin1Char('/');
    state.AdvName = QStringLiteral("Jogo");
    // Ends in a slash because put(), read() and exists() append the bare file name to it.
    state.AdvDir = state.AppDir + QStringLiteral("Jogo/");
    state.localName = QStringLiteral("Jogo");
    state.serverPrefix = QStringLiteral("cast");
    state.account[AccountField::Login] = QStringLiteral("ana");
    form.inputs[Input::Password] = QStringLiteral("pw");
}

void MirrorFixture::put(const QString& name, const QByteArray& bytes) const {
    QFile file(state.AdvDir + name);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

QByteArray MirrorFixture::read(const QString& name) const {
    QFile file(state.AdvDir + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MirrorFixture::exists(const QString& name) const {
    return QFile::exists(state.AdvDir + name);
}

QByteArray multipartTextValue(const QByteArray& request) {
    const QByteArray body = requestBody(request);
    const qsizetype start = body.indexOf("\r\n\r\n");
    const qsizetype end = body.lastIndexOf("\r\n--");
    // With the blank line at 50 and the last boundary at 56, the value is the 2 bytes from 54; a
    // body lacking either mark gives an empty result.
    if (start < 0 || end < start + 4) {
        return {};
    }
    return body.mid(start + 4, end - start - 4);
}
