#include "start_decision.h"

#include <gtest/gtest.h>

TEST(StartDecision, OnlyElevationRequiredGoesThroughTheShell)
{
    EXPECT_EQ(DecideAfterFailedStart(740), FailedStartAction::StartElevated);
    const unsigned long finalErrors[] = {2 /* file not found */, 5 /* access denied */,
                                         193 /* not a valid application */, 225 /* virus infected */, 0};
    for (unsigned long error : finalErrors)
        EXPECT_EQ(DecideAfterFailedStart(error), FailedStartAction::GiveUp) << error;
}

TEST(StartDecision, SecuritySoftwareIsNamedAsTheCause)
{
    const struct {
        bool opened;  // false: the package could not be opened
        unsigned long error;
        Reason reason;
    } rows[] = {
        {true, 225, Reason::PackageBlocked},     // ERROR_VIRUS_INFECTED
        {true, 226, Reason::PackageBlocked},     // ERROR_VIRUS_DELETED
        {false, 2, Reason::PackageBlocked},      // gone since Renewer named it
        {false, 3, Reason::PackageBlocked},
        {false, 32, Reason::PackageMissing},     // held past the bound
        {false, 5, Reason::PackageMissing},
        {true, 193, Reason::PackageStartFailed}, // not a valid application
        {true, 5, Reason::PackageStartFailed},
        {true, 2, Reason::PackageBlocked},       // gone between the open and the start
    };
    for (const auto& row : rows) {
        const Failure failure = FailedStartFailure(row.opened, row.error);
        EXPECT_EQ(failure.reason, row.reason) << row.opened << " " << row.error;
        EXPECT_EQ(failure.a, row.error) << row.opened << " " << row.error;
    }
}
