/*
 * Tests of the runtime's thread classes. TTestThread takes its Execute body as a lambda and can
 * flag its own destruction through an atomic. With it the tests check start, wait, return value,
 * termination, self-freeing and a kept exception. Synchronize and Queue tests check that calls run
 * on the main thread in order, served either by WaitFor or by CheckSynchronize pumped by the test,
 * and that exceptions are carried back. Events and the critical section are tested last.
 */
#include "platform/rtl/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

// A thread whose Execute is a function of the test.
class TTestThread : public TThread {
public:
    using TBody = std::function<void(TTestThread&)>;
    // Destroyed is not owned. It must outlive the thread object, and it is set in the destructor
    // so that a test can see when a thread freed itself.
    TTestThread(bool CreateSuspended, TBody Body, std::atomic<bool>* Destroyed = nullptr)
        : TThread(CreateSuspended), FBody(std::move(Body)), FDestroyed(Destroyed)
    {
    }
    ~TTestThread() override
    {
        if (FDestroyed)
            *FDestroyed = true;
    }
    using TThread::Queue;
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    // Runs on the new thread. The body gets the thread so it can poll Terminated and call
    // Synchronize, Queue or SetReturnValue.
    void Execute() override { FBody(*this); }

private:
    TBody FBody;
    std::atomic<bool>* FDestroyed;
};

TEST(Thread, RunsExecuteAndReportsOnTheMainThread)
{
    // Later checks compare against MainThreadID, so the test itself must run on the main thread.
    ASSERT_EQ(GetCurrentThreadId(), MainThreadID);
    std::atomic<TThreadID> executedOn{0};
    TThreadID terminatedOn = 0;
    // The thread is created suspended so that OnTerminate is assigned before Execute can start and
    // finish.
    auto* thread = New<TTestThread>(true, [&](TTestThread& t) {
        executedOn = GetCurrentThreadId();
        t.SetReturnValue(7);
    });
    thread->OnTerminate = [&](TObject* Sender) {
        EXPECT_EQ(Sender, thread);
        terminatedOn = GetCurrentThreadId();
    };
    thread->Start();
    // WaitFor returns the 7 that Execute passed to SetReturnValue.
    EXPECT_EQ(thread->WaitFor(), 7u);
    EXPECT_TRUE(thread->Finished());
    EXPECT_NE(executedOn.load(), MainThreadID);
    EXPECT_EQ(executedOn.load(), thread->ThreadID());
    EXPECT_EQ(terminatedOn, MainThreadID);
    EXPECT_FALSE(thread->FatalException());
    // FreeOnTerminate is off, so the test must free the thread.
    thread->Free();
}

TEST(Thread, SuspendedThreadWaitsForStartAndStartsOnce)
{
    std::atomic<bool> ran{false};
    auto* thread = New<TTestThread>(true, [&](TTestThread&) { ran = true; });
    // The pause gives a thread that ignored the suspension time to run, which the next check would
    // catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    // Waiting on a thread that was never started raises instead of blocking forever.
    EXPECT_THROW(thread->WaitFor(), EThread);
    thread->Start();
    EXPECT_THROW(thread->Start(), EThread);
    thread->Resume(); // harmless on a started thread
    thread->WaitFor();
    EXPECT_TRUE(ran.load());
    thread->Free();
}

TEST(Thread, FreeTerminatesAndWaitsWhileTheObjectIsWhole)
{
    std::atomic<int> loops{0};
    std::atomic<bool> destroyed{false};
    auto* thread = New<TTestThread>(
        false,
        [&](TTestThread& t) {
            while (!t.Terminated()) {
                ++loops;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        &destroyed);
    // The test waits until the loop has run at least once, so Free meets a running Execute.
    while (loops == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Free sets Terminated, waits for Execute to leave its loop, and only then destroys, so
    // destroyed is already true when it returns.
    thread->Free();
    EXPECT_TRUE(destroyed.load());
}

TEST(Thread, FreeOnTerminateDeletesItself)
{
    std::atomic<bool> destroyed{false};
    // The event holds Execute open, so the WaitFor below meets a live object.
    TSimpleEvent go;
    auto* thread = New<TTestThread>(
        true, [&](TTestThread&) { go.WaitFor(); }, &destroyed);
    thread->SetFreeOnTerminate(true);
    thread->Start();
    // WaitFor on a self-freeing thread raises, since the object may vanish during the wait.
    EXPECT_THROW(thread->WaitFor(), EThread);
    go.SetEvent();
    // The thread frees itself after it ends, whenever the machine gets to it: no deadline here
    // but CTest's own (a thread that never frees itself hangs the test).
    while (!destroyed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Thread, AnExceptionEscapingExecuteIsKept)
{
    auto* thread = New<TTestThread>(false, [](TTestThread&) { throw std::runtime_error("boom"); });
    // The exception from Execute does not leave the thread. WaitFor returns normally and the
    // exception is kept in FatalException.
    thread->WaitFor();
    ASSERT_TRUE(thread->FatalException());
    EXPECT_THROW(std::rethrow_exception(thread->FatalException()), std::runtime_error);
    thread->Free();
}

TEST(Synchronize, RunsOnTheMainThreadAndCarriesExceptionsBack)
{
    std::vector<TThreadID> ranOn;
    std::atomic<bool> caught{false};
    auto* thread = New<TTestThread>(false, [&](TTestThread& t) {
        t.Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
        try {
            // The throw happens on the main thread and is rethrown here in the worker.
            t.Synchronize([] { throw EConvertError("bad"); });
        } catch (const EConvertError& e) {
            caught = e.Message() == "bad";
        }
        EXPECT_FALSE(CheckSynchronize()); // not the main thread: nothing runs here
    });
    // While it waits, WaitFor runs the worker's Synchronize calls on the main thread. That is why
    // ranOn, a plain vector, is touched by only one thread.
    thread->WaitFor(); // serves the calls while it waits
    EXPECT_EQ(ranOn, std::vector<TThreadID>{MainThreadID});
    EXPECT_TRUE(caught.load());
    thread->Free();

    // On the main thread a call runs at once.
    bool direct = false;
    // Called with no thread from the main thread, the call runs at once.
    TThread::Synchronize(nullptr, [&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST(Synchronize, TheInstalledDispatcherIsWokenForEveryCall)
{
    std::atomic<int> wakes{0};
    TSimpleEvent woken;
    SetMainThreadDispatcher([&] {
        ++wakes;
        woken.SetEvent();
    });
    std::vector<int> order;
    auto* thread = New<TTestThread>(false, [&](TTestThread& t) {
        // Queue returns without waiting. The Synchronize that follows waits, so the worker cannot
        // finish before all three calls have run.
        t.Queue([&] { order.push_back(1); });
        t.Queue([&] { order.push_back(2); });
        t.Synchronize([&] { order.push_back(3); });
    });
    // A stand-in for the message loop: run the queue whenever the dispatcher is woken.
    while (order.size() < 3) {
        ASSERT_EQ(woken.WaitFor(5000), wrSignaled);
        // Resetting before CheckSynchronize means a call queued during the run sets the event
        // again rather than being missed.
        woken.ResetEvent();
        CheckSynchronize();
    }
    thread->WaitFor();
    thread->Free();
    // Clearing the dispatcher keeps later code from calling a lambda whose captures have gone.
    SetMainThreadDispatcher(nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(wakes.load(), 3);
}

TEST(Synchronize, AQueuedCallThatRaisesLeavesTheRestQueued)
{
    std::vector<int> order;
    auto* thread = New<TTestThread>(false, [&](TTestThread& t) {
        t.Queue([] { throw EAbort("stop"); });
        t.Queue([&] { order.push_back(2); });
    });
    // Waiting for Finished ensures both calls are queued before the queue is run.
    while (!thread->Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first call raises and stops the run. The second stays queued, runs on the next call, and
    // makes it return true; an empty queue then gives false.
    EXPECT_THROW(CheckSynchronize(), EAbort);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(order, std::vector<int>{2});
    EXPECT_FALSE(CheckSynchronize());
    thread->Free();
}

TEST(Event, ManualAndAutoResetAndTimeouts)
{
    // The arguments are manual reset, not signalled at start.
    TEvent manual(nullptr, true, false, "");
    EXPECT_EQ(manual.WaitFor(10), wrTimeout);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled); // stays signalled
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);

    // The arguments are auto reset, signalled at start.
    TEvent automatic(nullptr, false, true, "");
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(0), wrTimeout); // reset by the wait

    // An auto-reset event releases one waiter per signal. A second signal given before a waiter
    // took the first is lost by design, so each signal waits until its waiter has been released.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (automatic.WaitFor(30000) == wrSignaled)
                ++released;
        });
    for (int i = 0; i < 3; ++i) {
        automatic.SetEvent();
        // Up to 30000 ms of 1 ms sleeps pass until waiter i+1 has been counted.
        for (int spins = 0; released.load() <= i && spins < 30000; ++spins)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released.load(), 3);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    TCriticalSection lock;
    lock.Enter();
    // Held twice, so it must be left twice before another thread can enter.
    lock.Acquire(); // the holder may enter again
    std::atomic<bool> otherGotIn{false};
    // TryEnter fails from another thread without blocking.
    std::thread other([&] { otherGotIn = lock.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIn.load());
    lock.Release();
    lock.Leave();

    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                lock.Enter();
                ++counter;
                lock.Leave();
            }
        });
    for (auto& w : workers)
        w.join();
    // Four workers times 10000 increments of the unlocked-by-type counter give 40000 only if the
    // lock excluded the other workers.
    EXPECT_EQ(counter, 40000);
}

} // namespace
