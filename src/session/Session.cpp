/*
 * Sets up the session's shared machinery and the small helpers its verbs are built from. One stop
 * request is shared by the HTTP client and whichever runner is in use, so a single call reaches
 * both. The verbs write state_ and the status line through the setters here, which tell the front
 * end after each write, and build their request addresses from that state.
 */
#include "session/Session.h"

#include <algorithm>

#include "net/ServiceAddress.h"
#include "session/FetchAhead.h"
#include "transfer/ParallelFiles.h"

Session::Session(FrontEndInputs& inputs, FrontEndEvents& events)
    : inputs_(inputs), events_(events), runner_(std::make_unique<OneAtATime>(http_, &stop_)) {
    http_.setStop(&stop_);
}

// Defined here, where FetchAhead is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
Session::~Session() = default;

void Session::setJobs(int jobs) {
    jobs_ = std::max(jobs, 1);
    // Zero or a negative count also lands here, with jobs_ held at 1.
    if (jobs <= 1) {
        runner_ = std::make_unique<OneAtATime>(http_, &stop_);
    } else {
        runner_ = std::make_unique<ParallelFiles>(http_, jobs, &stop_);
    }
    // A new runner knows nothing of the rules set earlier, so setJobs and setFileFailures may be
    // called in either order.
    runner_->setFailures(failures_);
}

void Session::setFileFailures(const FileFailures& rules) {
    failures_ = rules;
    runner_->setFailures(failures_);
}

void Session::requestStop() noexcept {
    stop_.request();
}

void Session::requestStopNow() noexcept {
    stop_.requestNow();
}

// The message is the status line as it stands, so a verb sets its final status before calling
// this.
Result Session::done(Outcome outcome) {
    return {outcome, status_};
}

void Session::setStatus(const QString& text) {
    status_ = text;
    events_.setStatus(text);
}

void Session::showStatusNow(const QString& text) {
    setStatus(text);
    events_.paintStatus();
}

void Session::setAccount(AccountField field, const QString& value) {
    state_.account[field] = value;
    events_.stateChanged(StatePart::Account);
}

// ServiceRoot + script + "?Login=...&Senha=...&Pfx=..." with the values read now, then the
// item key when given.
QString Session::adventureAddress(const char* script, const char* itemKey,
                                  const QString& item) const {
    QString address = adventureAddressFor(state_.serverPrefix.value_or(QString()), script);
    if (itemKey) {
        address += QLatin1Char('&') + QLatin1String(itemKey) + QLatin1Char('=') + item;
    }
    return address;
}

// The password is read from the front end at each call and not kept in state_.
QString Session::adventureAddressFor(const QString& prefix, const char* script) const {
    return scriptAddress(QString::fromLatin1(script),
                         {{"Login", state_.account.value(AccountField::Login)},
                          {"Senha", inputs_.input(Input::Password)},
                          {"Pfx", prefix}});
}

// Prefix "ab" and name "map.jpg" give ServiceRoot() followed by "ab-map.jpg", with no log-in
// values.
QString Session::mediaAddress(const QString& name) const {
    return ServiceRoot() + state_.serverPrefix.value_or(QString()) + QLatin1Char('-') + name;
}
