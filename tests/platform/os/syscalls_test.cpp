/*
 * Shows that single system calls can be made to fail, fall short or end the process, and that the
 * file, directory and thread classes pass the outcome on. A fault object replaces one entry of the
 * shared table os::sys while it lives, so its scope decides which calls are affected. Calls are
 * numbered from 1 for each object. The last test puts a fixed clock under the time functions in
 * the same spirit.
 */
#include "platform/os/syscalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/thread.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using tltest::SyscallFault;
using tltest::TestClock;

TEST(Syscalls, TheSwapIsUndoneWithItsObject) {
    {
        SyscallFault<&os::Syscalls::fsync> fault;
        EXPECT_NE(os::sys.fsync, os::kSystemCalls.fsync);
    }
    EXPECT_EQ(os::sys.fsync, os::kSystemCalls.fsync);
}

TEST(Syscalls, FailsTheNthCallOnlyUnlessToldFromThenOn) {
    tltest::ScratchDir dir;
    os::File file;
    ASSERT_TRUE(file.Open((dir / "f").c_str(), os::OpenMode::Output));
    {
        SyscallFault<&os::Syscalls::fsync> fault;
        // Only the second flush fails; the third passes, and the count of 3 includes the failed
        // call.
        fault.Fail(2, EIO);
        EXPECT_TRUE(file.Flush());
        EXPECT_FALSE(file.Flush());
        EXPECT_EQ(file.Error(), EIO);
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(fault.Calls(), 3u);
    }
    // The earlier fault ended with its block, so this one counts afresh and its first flush
    // succeeds.
    SyscallFault<&os::Syscalls::fsync> fault;
    fault.FailFrom(2, EROFS);
    EXPECT_TRUE(file.Flush());
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(file.Error(), EROFS);
}

TEST(Syscalls, AShortWriteIsRepeatedUntilTheDiskIsFull) {
    tltest::ScratchDir dir;
    os::File file;
    ASSERT_TRUE(file.Open((dir / "f").c_str(), os::OpenMode::Output));
    {
        SyscallFault<&os::Syscalls::write> fault;
        // The first call takes 3 of the 6 bytes, so the file has to make a second call for the
        // rest.
        fault.Short(1, 3);
        EXPECT_TRUE(file.Write("abcdef", 6));
        EXPECT_EQ(fault.Calls(), 2u);
    }
    SyscallFault<&os::Syscalls::write> fault;
    // Two bytes of "ghij" land before the disk is full. The failed write does not take them back,
    // so the position is 6 + 2 = 8.
    fault.Short(1, 2).Fail(2, ENOSPC);
    EXPECT_FALSE(file.Write("ghij", 4));
    EXPECT_EQ(file.Error(), ENOSPC);
    uint64_t at = 0;
    ASSERT_TRUE(file.Position(at));
    EXPECT_EQ(at, 8u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(tltest::ReadText(dir / "f"), "abcdefgh");
}

TEST(Syscalls, PointerCallsFailWithNullAndErrorNumberCallsWithTheirResult) {
    tltest::ScratchDir dir;
    {
        SyscallFault<&os::Syscalls::opendir> fault;
        fault.Fail(1, EMFILE);
        os::DirectoryList list;
        int32_t error = 0;
        EXPECT_FALSE(list.Open(dir.Path().c_str(), error));
        EXPECT_EQ(error, EMFILE);
    }
    // readdir answers null both at the end of a folder and on failure, so the error number has to
    // tell them apart.
    SyscallFault<&os::Syscalls::readdir> fault;
    fault.Fail(1, EIO);
    os::DirectoryList list;
    int32_t error = 0;
    ASSERT_TRUE(list.Open(dir.Path().c_str(), error));
    std::string name;
    bool directory = false;
    EXPECT_FALSE(list.Next(name, directory, error));
    EXPECT_EQ(error, EIO);
}

TEST(Syscalls, CallsThatAnswerAnErrorNumberFailWithIt) {
    SyscallFault<&os::Syscalls::pthread_create> fault;
    // pthread_create returns its error instead of setting errno: the 0 is the errno and EAGAIN the
    // result.
    fault.Fail(1, 0, EAGAIN);
    os::Thread thread;
    bool ran = false;
    EXPECT_FALSE(thread.Start([&] { ran = true; }, 0));
    EXPECT_EQ(thread.Error(), EAGAIN);
    // Only the first call was set to fail, and a failed start leaves the object usable.
    ASSERT_TRUE(thread.Start([&] { ran = true; }, 0));
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(ran);
}

TEST(Syscalls, ExitEndsTheProcessBeforeTheCall) {
    tltest::ScratchDir dir;
    const std::string path = dir / "f";
    const int code = tltest::RunInChild([&] {
        os::File file;
        if (!file.Open(path.c_str(), os::OpenMode::Output)) return 1;
        SyscallFault<&os::Syscalls::write> fault;
        // The first text has already reached the system and survives without a close; the exit
        // codes 1 and 2 mark a failed open and an exit that did not happen.
        fault.Exit(2, 42);
        file.Write("first", 5);
        file.Write("second", 6);
        return 2;
    });
    EXPECT_EQ(code, 42);
    EXPECT_EQ(tltest::ReadText(path), "first");
}

TEST(Syscalls, TheTestClockFixesTheWallClockTheZoneAndTheTick) {
    // 23:30 UTC on the last day of 2023 is already 2024 one hour east.
    TestClock clock(TestClock::At(2023, 12, 31, 23, 30, 15), 3600);
    const os::CivilTime utc = os::UtcNow();
    const os::CivilTime local = os::LocalNow();
    EXPECT_EQ(utc.year, 2023);
    EXPECT_EQ(utc.weekDay, 0);  // a Sunday
    EXPECT_EQ(local.year, 2024);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    EXPECT_EQ(local.minute, 30);
    EXPECT_EQ(local.second, 15);
    EXPECT_EQ(os::TickCount(), 0u);
    clock.Advance(2500);
    EXPECT_EQ(os::TickCount(), 2500u);
    // 2500 milliseconds after second 15 is 17.5, shown as the whole second 17.
    EXPECT_EQ(os::UtcNow().second, 17);
}

}  // namespace
