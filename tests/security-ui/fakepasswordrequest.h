/*
 * Implements PasswordAgent::Request so the test controls timing: validate and assess only record
 * the password and keep the callback. The agent therefore stays validating or assessing until the
 * test calls answerValidation or answerAssessment. complete, reject and release are appended to
 * events in the order the agent calls them.
 */
#ifndef FAKEPASSWORDREQUEST_H
#define FAKEPASSWORDREQUEST_H

#include "passwordagent.h"

#include <QStringList>

// A request whose checks the test answers by hand; it records what the agent did with it.
class FakePasswordRequest : public PasswordAgent::Request
{
public:
    using PasswordAgent::Request::Request;

    void validate(const QString &password, const PasswordAgent::ValidateDone &done) override
    {
        validated.append(password);
        validateDone = done;
    }
    void assess(const QString &password, const PasswordAgent::AssessDone &done) override
    {
        assessed.append(password);
        assessDone = done;
    }
    bool isValidating() const override { return bool(validateDone); }
    bool isAssessing() const override { return bool(assessDone); }
    void complete(const QString &password) override { events.append(QStringLiteral("complete:") + password); }
    void reject() override { events.append(QStringLiteral("reject")); }
    void release() override { events.append(QStringLiteral("release")); }

    void answerValidation(bool ok, const QString &error = QString())
    {
        // A validation must be pending. The callback is moved out and explicitly cleared before it
        // runs, because a moved-from callback is left unspecified. This way isValidating() is
        // already false inside it, and a validate() made from within stores a new callback that is
        // not overwritten.
        const auto done = std::move(validateDone);
        validateDone = nullptr;
        done(ok, error);
    }
    void answerAssessment(PasswordAgent::Strength strength, const QString &hint = QString())
    {
        const auto done = std::move(assessDone);
        assessDone = nullptr;
        done(strength, hint);
    }

    QStringList validated;
    QStringList assessed;
    QStringList events;
    PasswordAgent::ValidateDone validateDone;
    PasswordAgent::AssessDone assessDone;
};

#endif
