// Channels used from several threads at once: lines stay whole and in each
// thread's order while other threads open channels, swap contexts and flush.
#include <gtest/gtest.h>

#include "support/recording_context.h"

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Keeps the pieces of every context it stands for in one list that outlives
// them; the console's lock is what keeps the list consistent.
class SharedRecorder : public con::IConsoleRenderingContext {
public:
    explicit SharedRecorder(std::vector<std::string> & pieces) : mPieces(pieces) {}
    void write(std::string const & text) override { mPieces.push_back(text); }
    void flush() override { mPieces.push_back("<flush>"); }

private:
    std::vector<std::string> & mPieces;
};

constexpr int kThreads = 6;
constexpr int kLines = 300;

}  // namespace

TEST(ConsoleThreads, LinesFromManyThreadsArriveWholeAndInOrder) {
    std::vector<std::string> pieces;
    SharedRecorder sink(pieces);
    TestConsole console(sink);
    console.addFlushableRenderingContext(sink);

    std::atomic<bool> writing{true};
    std::thread churn([&] {
        // Meanwhile: new channels, a context that comes and goes, flushes.
        for (int round = 0; writing; ++round) {
            console.openChannel("extra" + std::to_string(round % 50));
            if (round % 2 == 0)
                console.setChannelRenderingContext("worker1", std::make_unique<SharedRecorder>(pieces));
            else
                console.removeRenderingContext("worker1");
            console.flush();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&console, t] {
            con::CChannel & own = console.openChannel("worker" + std::to_string(t));
            for (int n = 0; n < kLines; ++n) {
                // Shared and own channels, each line built in several pieces.
                con::CChannel & channel = n % 3 == 0 ? console.openChannel("shared") : own;
                channel << "thread " << t << " line " << n << ' ' << 0.5f << con::endl;
            }
        });
    }
    for (std::thread & w : workers) w.join();
    writing = false;
    churn.join();

    std::map<int, int> next;  // per thread: the line expected next
    size_t lines = 0;
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i] == "<flush>") {
            ++i;
            continue;
        }
        ASSERT_LE(i + 4, pieces.size());
        std::string const & name = pieces[i];
        ASSERT_EQ(pieces[i + 1], "> ") << i;
        ASSERT_EQ(pieces[i + 3], "\n") << i;
        std::istringstream text(pieces[i + 2]);
        std::string word, lineWord, half;
        int thread = -1, line = -1;
        text >> word >> thread >> lineWord >> line >> half;
        ASSERT_EQ(word + lineWord + half, "threadline0.50") << pieces[i + 2];
        EXPECT_EQ(name, line % 3 == 0 ? "shared" : "worker" + std::to_string(thread));
        EXPECT_EQ(line, next[thread]) << "thread " << thread;
        next[thread] = line + 1;
        ++lines;
        i += 4;
    }
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

TEST(ConsoleThreads, ProcessConsoleOpensOneChannelPerNameWhateverTheThread) {
    std::vector<con::CChannel *> seen(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            seen[t] = &con::getChannel("opened by racing threads");
            con::getChannel("warning") << "half a line from thread " << t;  // left pending: nobody sees it
        });
    }
    for (std::thread & w : workers) w.join();
    for (con::CChannel * channel : seen) EXPECT_EQ(channel, seen.front());

    // A pending line belongs to the thread that built it.
    RecordingContext sink;
    TestConsole console(sink);
    con::CChannel & channel = console.openChannel("info");
    channel << "main ";
    std::thread([&] { channel << "worker" << con::endl; }).join();
    channel << "thread" << con::endl;
    EXPECT_EQ(sink.text(), "info> worker\ninfo> main thread\n");
}
