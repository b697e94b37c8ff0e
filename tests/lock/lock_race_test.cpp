// Two real processes try the same lock at the same moment, 200 times over, against free, damaged
// and stale locks (also ones left behind by a killed winner): exactly one of them may hold it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/paths.h"
#include "temp_dir.h"
#include "winapi/single_instance_lock.h"

extern char** environ;

namespace {

// A running lock_racer with a pipe to its standard input and one from its standard output.
class Racer {
public:
    explicit Racer(const std::string& folder) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string exe = LOCK_RACER_EXE;
        char* argv[] = {exe.data(), const_cast<char*>(folder.c_str()), nullptr};
        int result = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
        if (result != 0) {
            throw std::runtime_error("cannot start lock_racer");
        }
    }
    ~Racer() {
        ::close(to_child_);
        ::close(from_child_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Racer(const Racer&) = delete;
    Racer& operator=(const Racer&) = delete;

    pid_t pid() const { return pid_; }
    void send(char command) const {
        if (::write(to_child_, &command, 1) != 1) {
            throw std::runtime_error("lock_racer is gone");
        }
    }
    char answer() const {
        char c = '?';
        return ::read(from_child_, &c, 1) == 1 ? c : '?';
    }
    // Ends it at once, without a release, as a crash would.
    void kill() const { ::kill(pid_, SIGKILL); }

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

// The id of a process that has ended.
std::string ended_pid(const std::string& folder) {
    pid_t pid = 0;
    {
        Racer short_lived(folder);
        pid = short_lived.pid();
    }
    return std::to_string(pid);
}

// Another running instance's lock is refused and left as it is, also when its id is surrounded by
// whitespace; once that instance is killed, the next start takes the lock over.
TEST(LockRace, RunningInstancesLockIsRefusedUntilItIsKilled) {
    TempDir dir;
    config::set_directories(dir.path(), dir.path());
    auto owner = std::make_unique<Racer>(dir.path().string());
    owner->send('a');
    ASSERT_EQ(owner->answer(), '1');
    const std::string pid = std::to_string(owner->pid());
    for (const std::string& content :
         {pid, std::string("  ").append(pid).append("\n"), std::string("\t").append(pid).append("\r\n")}) {
        SCOPED_TRACE(content);
        dir.write("exp_tracker.lock", content);
        EXPECT_FALSE(winapi::acquire_single_instance_lock());
        EXPECT_EQ(TempDir::read(dir / "exp_tracker.lock"), content);
    }
    owner->kill();
    owner.reset(); // reaped: a zombie would still count as running
    Racer restart(dir.path().string());
    restart.send('a');
    EXPECT_EQ(restart.answer(), '1');
    EXPECT_EQ(TempDir::read(dir / "exp_tracker.lock"), std::to_string(restart.pid()));
}

TEST(LockRace, TwoStartsNeverBothHoldTheLock) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const auto lock = dir / "exp_tracker.lock";
    const std::array<std::string, 5> stale = {"0", "", " garbage\n", "999999999", ended_pid(folder)};
    std::array<std::unique_ptr<Racer>, 2> racers = {std::make_unique<Racer>(folder),
                                                    std::make_unique<Racer>(folder)};
    bool left_by_killed_winner = false;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!left_by_killed_winner) {
            if (round % 6 == 5) {
                std::filesystem::remove(lock);
            } else {
                dir.write("exp_tracker.lock", stale[static_cast<std::size_t>(round) % stale.size()]);
            }
        }
        for (auto& racer : racers) {
            racer->send('a');
        }
        std::array<char, 2> answers = {racers[0]->answer(), racers[1]->answer()};
        int owners = (answers[0] == '1') + (answers[1] == '1');
        ASSERT_EQ(owners, 1) << "answers " << answers[0] << answers[1];
        auto& winner = answers[0] == '1' ? racers[0] : racers[1];
        ASSERT_EQ(TempDir::read(lock), std::to_string(winner->pid()));

        left_by_killed_winner = round % 10 == 9;
        if (left_by_killed_winner) {
            winner->kill();
            winner.reset(); // reaped: a zombie would still count as running
            winner = std::make_unique<Racer>(folder);
        } else {
            winner->send('r');
            ASSERT_EQ(winner->answer(), 'r');
            ASSERT_FALSE(std::filesystem::exists(lock));
        }
    }
}

} // namespace
