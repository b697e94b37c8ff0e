// Two real processes start together against the same lock, many times over: exactly one of them
// may end up holding it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

extern char** environ;

namespace {

// A started lock_racer with a pipe to its standard input and one from its standard output.
struct Racer {
    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;
};

void make_pipe(int fds[2]) {
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

void start_racer(const std::string& folder, Racer& racer) {
    int in[2];
    int out[2];
    make_pipe(in);
    make_pipe(out);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string exe = LOCK_RACER_EXE;
    char* argv[] = {exe.data(), const_cast<char*>(folder.c_str()), nullptr};
    int result = posix_spawn(&racer.pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    racer.to_child = in[1];
    racer.from_child = out[0];
    ASSERT_EQ(result, 0);
}

char answer_of(const Racer& racer) {
    char c = '?';
    return ::read(racer.from_child, &c, 1) == 1 ? c : '?';
}

void finish(Racer& racer) {
    ::close(racer.to_child);
    ::close(racer.from_child);
    int status = 0;
    ::waitpid(racer.pid, &status, 0);
}

TEST(LockRace, TwoStartsNeverBothHoldTheLock) {
    TempDir dir;
    const auto lock = dir / "exp_tracker.lock";
    const std::array<const char*, 3> written_stale = {"0", "", "garbage"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every other round starts from the lock of a killed winner (a process that has ended);
        // the others from a free lock or a damaged one.
        if (round % 2 == 0) {
            if (round % 8 == 0) {
                std::filesystem::remove(lock);
            } else {
                dir.write("exp_tracker.lock", written_stale[static_cast<std::size_t>(round / 2) % 3]);
            }
        }
        std::array<Racer, 2> racers;
        for (auto& racer : racers) {
            start_racer(dir.path().string(), racer);
        }
        for (auto& racer : racers) {
            ASSERT_EQ(::write(racer.to_child, "g", 1), 1);
        }
        std::array<char, 2> answers = {answer_of(racers[0]), answer_of(racers[1])};
        int owners = (answers[0] == '1') + (answers[1] == '1');
        EXPECT_EQ(owners, 1) << "answers " << answers[0] << answers[1];
        if (owners == 1) {
            const Racer& winner = answers[0] == '1' ? racers[0] : racers[1];
            EXPECT_EQ(TempDir::read(lock), std::to_string(winner.pid));
            if (round % 2 == 1) {
                ::kill(winner.pid, SIGKILL); // leaves its lock behind, stale
            }
        }
        for (auto& racer : racers) {
            finish(racer);
        }
        if (round % 2 == 0) {
            EXPECT_FALSE(std::filesystem::exists(lock)); // the winner released it
        }
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
