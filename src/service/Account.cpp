#include "service/Account.h"

#include "core/FormPort.h"
#include "core/SharedState.h"
#include "core/TextLines.h"
#include "service/FetchChecked.h"
#include "service/HttpClient.h"
#include "service/ServiceAddress.h"

namespace {

const QString kOk = QStringLiteral("Ok");

}  // namespace

void Account::btLogClick() {
    form_.setText(Ctl::Msg, QString());
    const QString login = form_.text(Ctl::XLog);
    if (login.isEmpty()) {
        form_.showMessage(QStringLiteral("Informe seu login no TR..."));
        return;
    }
    const QString password = form_.text(Ctl::XSen);
    if (password.isEmpty()) {
        form_.showMessage(QStringLiteral("Informe sua senha no TR..."));
        return;
    }
    const ReplyLines reply(FetchChecked(
        http_, form_,
        scriptAddress(QStringLiteral("velLog.php"), {{"Login", login}, {"Senha", password}})));
    if (reply.line(1) != kOk) {
        form_.showMessage(reply.line(1));
        return;
    }
    form_.showPage(Page::Trevanda);
    form_.clearAdventures();
    form_.setText(Ctl::lbLog, reply.line(2));
    form_.setText(Ctl::lbNome, QString(reply.line(3)).replace(QLatin1Char('_'), QLatin1Char(' ')));
    form_.setText(Ctl::lbEmail, reply.line(4));
    form_.setText(Ctl::lbIdx, reply.line(5));
    state_.LockMark = reply.line(12);
    if (state_.LockMark == QLatin1String("*")) {
        form_.showMessage(QStringLiteral("Este cadastro está bloqueado!"));
        return;
    }
    form_.setText(Ctl::lbVip, reply.line(6));
    form_.setText(Ctl::lbTotCri, reply.line(8));
    form_.setText(Ctl::lbCda, reply.line(9));
    form_.setText(Ctl::lbValid, reply.line(11));
    form_.showMessage(QStringLiteral("Seus dados e seus adventures integrados!"));
    state_.LoggedIn = true;
    RefreshAdventureList();
}

void Account::RefreshAdventureList() {
    form_.clearAdventures();
    const ReplyLines reply(FetchChecked(
        http_, form_,
        scriptAddress(QStringLiteral("velList.php"),
                      {{"Login", form_.text(Ctl::lbLog)}, {"Senha", form_.text(Ctl::XSen)}})));
    if (reply.line(1) != kOk) {
        form_.showMessage(reply.line(1));
        return;
    }
    for (qsizetype i = 2; i <= reply.count(); ++i) {
        form_.addAdventure(reply.line(i));
    }
}

void Account::btCrcClick() {
    const struct {
        Ctl control;
        const char* message;
    } required[] = {
        {Ctl::Edit14, "Defina um apelido para ser seu login!!!"},
        {Ctl::Edit15, "Defina uma senha!!!"},
        {Ctl::Edit16, "Registre um e-mail válido!!!"},
        {Ctl::Edit17, "Informe seu nome completo!!!"},
    };
    for (const auto& field : required) {
        if (form_.text(field.control).isEmpty()) {
            form_.showMessage(QString::fromUtf8(field.message));
            return;
        }
    }
    const QString name = nameForWire(form_.text(Ctl::Edit17));
    const QByteArray reply =
        http_.get(scriptAddress(QStringLiteral("velNwUsr.php"), {{"Login", form_.text(Ctl::Edit14)},
                                                                 {"Senha", form_.text(Ctl::Edit15)},
                                                                 {"Email", form_.text(Ctl::Edit16)},
                                                                 {"Nome", name}}),
                  HttpClient::Resend::Never);
    form_.showMessage(replyText(reply));
}

void Account::btMavClick() {
    if (!state_.LoggedIn) {
        form_.showPage(Page::Default);
        return;
    }
    form_.showPage(Page::Trevanda);
    RefreshAdventureList();
}

void Account::btNwaClick() {
    const QString name = form_.text(Ctl::Edit1);
    if (name.isEmpty()) {
        form_.showMessage(QStringLiteral("Defina uma nome para o adventure no TR!!!"));
        return;
    }
    const QString prefix = form_.text(Ctl::Edit2);
    if (prefix.isEmpty()) {
        form_.showMessage(QStringLiteral("Defina uma prefixo para o adventure no TR!!!"));
        return;
    }
    if (prefix.size() < 3 || prefix.size() > 6) {
        form_.showMessage(QStringLiteral("Prefixo deve ter entre 3 e 6 caracteres!!!"));
        return;
    }
    form_.setLamp(Lamp::Lime);
    const QString reply = replyText(
        http_.get(scriptAddress(QStringLiteral("vebNwAdv.php"), {{"Login", form_.text(Ctl::lbLog)},
                                                                 {"Senha", form_.text(Ctl::XSen)},
                                                                 {"Pfx", prefix},
                                                                 {"Idx", form_.text(Ctl::lbIdx)},
                                                                 {"Nom", nameForWire(name)}}),
                  HttpClient::Resend::Never));
    if (reply != kOk) {
        form_.showMessage(reply);
        return;
    }
    RefreshAdventureList();
    form_.setLamp(Lamp::Maroon);
    form_.showMessage(QStringLiteral("Adventure criado com sucesso!!!"));
}

void Account::btEx2Click() {
    const QString prefix = form_.text(Ctl::lbPfx);
    if (nothingSelected(prefix)) {
        form_.showMessage(QStringLiteral("Não selecionou um adventure no servidor Trevanda!!!"));
        return;
    }
    form_.showMessage(QStringLiteral("Aguarde o navegador abrir..."));
    form_.OpenWithShell(SiteRoot() + QStringLiteral("html/vastrema/velmora.php?Idx=") +
                            form_.text(Ctl::lbIdx) + QStringLiteral("&Pfx=") + prefix,
                        QString());
}

void Account::btVipClick() {
    form_.showMessage(QStringLiteral("Aguarde o navegador abrir..."));
    form_.OpenWithShell(SiteRoot() + QStringLiteral("html/vastrema/pags/asvip.htm"), QString());
}
