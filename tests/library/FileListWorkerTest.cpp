#include "library/FileListWorker.h"

#include "platform/thread/Tick.h"
#include "support/FailingAllocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zeplo {
namespace {

// A pass that renders `labels` labels, each taking a little time, and records what it saw.
struct RecordingPass {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> aborted{0};
    std::atomic<int> inside{0};
    std::atomic<int> overlapWithHold{0};
    std::atomic<bool> holding{false};
    int labels = 20;
    uint32_t labelMs = 5;

    FileListWorker::PassBody Body() {
        return [this](const std::atomic<int32_t>& drawAbort) {
            started.fetch_add(1);
            inside.store(1);
            for (int i = 0; i < labels; ++i) {
                if (holding.load()) {
                    overlapWithHold.fetch_add(1);
                }
                SleepMs(labelMs);
                if (drawAbort.load() != 0) {
                    aborted.fetch_add(1);
                    inside.store(0);
                    return;
                }
            }
            finished.fetch_add(1);
            inside.store(0);
        };
    }
};

bool WaitFor(const std::function<bool()>& condition, uint32_t timeoutMs = 3000) {
    const uint32_t start = TickCount();
    while (!condition()) {
        if (TickCount() - start > timeoutMs) {
            return false;
        }
        SleepMs(1);
    }
    return true;
}

TEST(FileListWorker, ARequestMadeDuringAPassGetsAPassOfItsOwn) {
    std::atomic<int32_t> drawAbort{0};
    RecordingPass pass;
    FileListWorker worker(drawAbort);
    EXPECT_EQ(worker.StartEvent().Name(), u"ThreadStart");
    EXPECT_EQ(worker.StopEvent().Name(), u"ThreadStop");
    ASSERT_TRUE(worker.Start(pass.Body()));

    worker.RequestPass();
    ASSERT_TRUE(WaitFor([&] { return pass.inside.load() == 1; }));
    worker.RequestPass(); // while the first pass runs
    worker.RequestPass(); // several requests during one pass need only one more pass
    ASSERT_TRUE(WaitFor([&] { return pass.finished.load() == 2; }));
    SleepMs(150);
    EXPECT_EQ(pass.started.load(), 2);
    EXPECT_TRUE(worker.Stop(500));
}

// A pass that meets the end of memory ends there; the worker lives on and runs the next pass.
TEST(FileListWorker, APassOutOfMemoryEndsAndTheNextPassRuns) {
    std::atomic<int32_t> drawAbort{0};
    std::atomic<int> passes{0};
    std::atomic<int> finished{0};
    FileListWorker worker(drawAbort);
    ASSERT_TRUE(worker.Start([&](const std::atomic<int32_t>&) {
        if (passes.fetch_add(1) == 0) {
            const test::FailingAllocations outOfMemory;
            const std::u16string label(64, u'x'); // a row's label, which cannot be made
        }
        finished.fetch_add(1);
    }));
    worker.RequestPass();
    ASSERT_TRUE(WaitFor([&] { return passes.load() == 1; }));
    worker.RequestPass();
    ASSERT_TRUE(WaitFor([&] { return finished.load() == 1; }));
    EXPECT_EQ(passes.load(), 2);
    EXPECT_TRUE(worker.Stop(500));
}

TEST(FileListWorker, HoldAbortsTheRunningPassAndNoPassRunsUntilItEnds) {
    std::atomic<int32_t> drawAbort{0};
    RecordingPass pass;
    pass.labels = 1000;
    FileListWorker worker(drawAbort);
    ASSERT_TRUE(worker.Start(pass.Body()));
    worker.RequestPass();
    ASSERT_TRUE(WaitFor([&] { return pass.inside.load() == 1; }));
    {
        FileListWorker::Hold hold(worker);
        pass.holding = true;
        EXPECT_EQ(pass.inside.load(), 0) << "the hold waits for the pass to leave";
        EXPECT_EQ(pass.aborted.load(), 1);
        worker.RequestPass(); // the rebuilt list asks for a pass while still held
        SleepMs(100);
        EXPECT_EQ(pass.started.load(), 1) << "no pass may start on a list being rebuilt";
        pass.holding = false;
    }
    ASSERT_TRUE(WaitFor([&] { return pass.started.load() == 2; }));
    EXPECT_EQ(pass.overlapWithHold.load(), 0);
    EXPECT_TRUE(worker.Stop(500));
}

TEST(FileListWorker, StopEndsAPassInProgressAndAnUnendingPassIsAbandonedAfterTheTimeOut) {
    std::atomic<int32_t> drawAbort{0};
    {
        RecordingPass pass;
        pass.labels = 100000;
        FileListWorker worker(drawAbort);
        ASSERT_TRUE(worker.Start(pass.Body()));
        worker.RequestPass();
        ASSERT_TRUE(WaitFor([&] { return pass.inside.load() == 1; }));
        EXPECT_TRUE(worker.Stop(500)) << "the stop request must reach a worker that is not waiting";
    }
    // A pass that ignores the abort: Stop gives up after its time-out. The thread is left running
    // until the process ends, as an abandoned worker would be.
    static std::atomic<bool> release{false};
    static std::atomic<int32_t> abortFlag{0};
    auto worker = std::make_unique<FileListWorker>(abortFlag);
    ASSERT_TRUE(worker->Start([](const std::atomic<int32_t>&) {
        while (!release.load()) {
            SleepMs(1);
        }
    }));
    worker->RequestPass();
    SleepMs(20);
    const uint32_t before = TickCount();
    EXPECT_FALSE(worker->Stop(100));
    EXPECT_LT(TickCount() - before, 1000u);
    worker.reset(); // the abandoned thread keeps its own state alive
}

} // namespace
} // namespace zeplo

namespace zeplo {
namespace {

// A program that ends with exit() while the worker waits for a pass request must end: the static
// parts of the events it waits on are not torn down under it.
TEST(FileListWorker, ExitWhileTheWorkerWaitsEndsTheProcess) {
    const pid_t child = fork();
    if (child == 0) {
        static std::atomic<int32_t> abort{0};
        auto* worker = new FileListWorker(abort); // still waiting at exit, as in a program that quits
        worker->Start([](const std::atomic<int32_t>&) {});
        SleepMs(20);
        std::exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    for (int waited = 0; waited < 10000 && waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        SleepMs(10);
    }
    if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the process hung in exit()";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace zeplo
