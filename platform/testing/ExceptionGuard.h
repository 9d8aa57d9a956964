#pragma once

// An exception that reaches the application's handler while a test runs (raised inside a window
// procedure, an idle handler or a timer, and so caught by the message loop) fails that test with
// its message instead of being shown in a message box: a headless run has no one to close the
// box, and its modal loop would wait for ever. A test binary registers the guard once, in one of
// its files:
//
//     static const bool ExceptionsFailTests = uitest::GuardApplicationExceptions();
//
// Before every test (and after it, for what its teardown raises) the guard becomes the
// application's OnException. A test that collects such errors itself puts its own handler in
// with ApplicationExceptionsTo, which gives the guard back when it ends.
//
// Header only: the harness library stands below the component classes this needs.

#include "platform/forms/Forms.h"

#include <gtest/gtest.h>

#include <utility>

namespace uitest {

inline void FailOnApplicationException(TObject*, const Exception& E)
{
    ADD_FAILURE() << "an exception reached the application's handler (a message box in a program): "
                  << E.Message();
}

// Whether the application's OnException is the guard.
inline bool ApplicationExceptionsGuarded()
{
    using Fn = void (*)(TObject*, const Exception&);
    const Fn* Target = Application->OnException.target<Fn>();
    return Target && *Target == &FailOnApplicationException;
}

class ApplicationExceptionGuard : public testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const testing::UnitTest&) override { Install(); }
    void OnTestStart(const testing::TestInfo&) override { Install(); }
    void OnTestEnd(const testing::TestInfo&) override { Install(); }

private:
    static void Install()
    {
        if (Application)
            Application->OnException = &FailOnApplicationException;
    }
};

inline bool GuardApplicationExceptions()
{
    testing::UnitTest::GetInstance()->listeners().Append(new ApplicationExceptionGuard);
    return true;
}

// The application's exceptions go to Handler while this lives; the handler found before comes
// back after it.
class ApplicationExceptionsTo {
public:
    explicit ApplicationExceptionsTo(TExceptionEvent Handler) : FSaved(std::move(Application->OnException))
    {
        Application->OnException = std::move(Handler);
    }
    ~ApplicationExceptionsTo() { Application->OnException = std::move(FSaved); }
    ApplicationExceptionsTo(const ApplicationExceptionsTo&) = delete;
    ApplicationExceptionsTo& operator=(const ApplicationExceptionsTo&) = delete;

private:
    TExceptionEvent FSaved;
};

} // namespace uitest
