#pragma once

#include <QTemporaryDir>
#include <memory>

#include "session/Session.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

// A logged-in session with a chosen service adventure ("cast") and a chosen local adventure
// ("Jogo", an empty valid folder), talking to a scripted service.
struct MirrorFixture {
    MirrorFixture();

    QString advDir() const { return state.AdvDir; }
    // Writes a file into the adventure folder.
    void put(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

    QTemporaryDir appDir;
    ScriptedServer server;
    ScopedProcessSettings settings;
    RecordingFrontEnd form;
    Session session{form, form};
    SessionState& state = session.state();
    HttpClient& http = session.http();
};

// The value of the one text field of a recorded multipart request.
QByteArray multipartTextValue(const QByteArray& request);
