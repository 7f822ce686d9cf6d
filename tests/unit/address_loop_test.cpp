// Trying a name's addresses in turn, with a connector that plays each
// address's behaviour on a clock of its own.
#include "http/address_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// How an address behaves when connected to.
enum class Peer { Answers, Refuses, Silent };

struct LoopRun {
    Failure failure;
    size_t connected = SIZE_MAX;
    std::vector<uint32_t> waits;  // what each try was given, in order
    uint64_t spentMs = 0;
};

// A refusal costs 10 ms; a silent address takes all the time it is given.
LoopRun Connect(const std::vector<Peer>& peers, uint32_t boundMs = 15000)
{
    LoopRun run;
    uint64_t clock = 1000;
    run.failure = ConnectInOrder(
        peers.size(), boundMs, [&clock] { return clock; },
        [&](size_t index, uint32_t waitMs) {
            run.waits.push_back(waitMs);
            switch (peers[index]) {
            case Peer::Answers: clock += 5; return kSuccess;
            case Peer::Refuses: clock += 10; return Fail(Reason::ConnectFailed, 10061);
            case Peer::Silent: clock += waitMs; return Fail(Reason::ConnectTimedOut, waitMs);
            }
            return kSuccess;
        },
        run.connected);
    run.spentMs = clock - 1000;
    return run;
}

}  // namespace

TEST(AddressLoop, FirstThatAnswers)
{
    const LoopRun one = Connect({Peer::Answers});
    EXPECT_FALSE(one.failure.failed());
    EXPECT_EQ(one.connected, 0u);
    EXPECT_EQ(one.waits, std::vector<uint32_t>({15000}));

    // A refused or unreachable address gives way at once, a silent one after 3 s.
    const LoopRun fallThrough = Connect({Peer::Refuses, Peer::Silent, Peer::Refuses, Peer::Answers});
    EXPECT_FALSE(fallThrough.failure.failed()) << DescribeFailure(fallThrough.failure);
    EXPECT_EQ(fallThrough.connected, 3u);
    EXPECT_EQ(fallThrough.waits, std::vector<uint32_t>({3000, 3000, 3000, 15000 - 3020}));
    EXPECT_EQ(fallThrough.spentMs, 3025u);
}

TEST(AddressLoop, AllWithinTheConnectBound)
{
    // Six silent addresses: the fifth is given what is left, the sixth nothing.
    const LoopRun silent = Connect(std::vector<Peer>(6, Peer::Silent));
    EXPECT_EQ(silent.failure.reason, Reason::ConnectTimedOut);
    EXPECT_EQ(silent.failure.a, 15000u);
    EXPECT_EQ(silent.waits, std::vector<uint32_t>({3000, 3000, 3000, 3000, 3000}));
    EXPECT_EQ(silent.spentMs, 15000u);

    // A short bound: the first silent address is given all of it when it is
    // less than the silent step.
    const LoopRun shortBound = Connect({Peer::Silent, Peer::Answers}, 2000);
    EXPECT_EQ(shortBound.failure.reason, Reason::ConnectTimedOut);
    EXPECT_EQ(shortBound.waits, std::vector<uint32_t>({2000}));

    // The last address gets all the time left.
    const LoopRun lastSilent = Connect({Peer::Refuses, Peer::Silent});
    EXPECT_EQ(lastSilent.failure.reason, Reason::ConnectTimedOut);
    EXPECT_EQ(lastSilent.waits, std::vector<uint32_t>({3000, 14990}));
    EXPECT_EQ(lastSilent.failure.a, 15000u);
}

TEST(AddressLoop, NoneAnswersReportsTheLast)
{
    const LoopRun refused = Connect({Peer::Silent, Peer::Refuses});
    EXPECT_EQ(refused.failure.reason, Reason::ConnectFailed);
    EXPECT_EQ(refused.failure.a, 10061u);
    EXPECT_EQ(refused.spentMs, 3010u);

    const LoopRun none = Connect({});
    EXPECT_EQ(none.failure.reason, Reason::HostNotFound);
    EXPECT_TRUE(none.waits.empty());
}
