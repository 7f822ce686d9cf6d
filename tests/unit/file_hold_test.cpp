#include "folder/file_hold.h"

#include <gtest/gtest.h>

TEST(FileHold, WhatIsWaitedOut)
{
    const struct {
        unsigned long error;
        bool folderRefusesWrites;
        bool waited;
    } rows[] = {
        {32, false, true},   // sharing violation: a scanner reads the file
        {33, false, true},   // lock violation
        {5, false, true},    // access denied: a rename onto a held file
        {32, true, true},    // a held file in a read-only folder is still held
        {5, true, false},    // the folder itself refuses new files (Program Files)
        {2, false, false},   // file not found
        {3, false, false},   // path not found
        {112, false, false}, // disk full
        {80, false, false},  // file exists
    };
    for (const auto& row : rows)
        EXPECT_EQ(HeldFilePauseMs(row.error, row.folderRefusesWrites, 0) > 0, row.waited) << row.error;
}

TEST(FileHold, ShortPausesWithinTheBound)
{
    uint32_t waited = 0;
    int tries = 0;
    for (uint32_t pause = HeldFilePauseMs(32, false, 0); pause > 0; pause = HeldFilePauseMs(32, false, waited)) {
        EXPECT_LE(pause, 400u);
        if (tries == 0) {
            EXPECT_EQ(pause, 50u);  // most holds end within a fraction of a second
        }
        waited += pause;
        ++tries;
    }
    EXPECT_EQ(waited, kFileHoldBoundMs);
    EXPECT_GT(tries, 20);
    EXPECT_EQ(HeldFilePauseMs(32, false, kFileHoldBoundMs + 500), 0u);  // a pause that overran the bound
}
