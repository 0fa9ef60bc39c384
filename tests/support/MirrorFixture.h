#pragma once

#include <QTemporaryDir>
#include <memory>

#include "core/SharedState.h"
#include "mirror/Mirror.h"
#include "net/HttpClient.h"
#include "support/FakeFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

// A logged-in window with a chosen service adventure ("cast") and a chosen local adventure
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
    FakeFrontEnd form;
    SharedState state;
    HttpClient http;
    Mirror mirror{form.ports(), state, http};
};

// The value of the one text field of a recorded multipart request.
QByteArray multipartTextValue(const QByteArray& request);
