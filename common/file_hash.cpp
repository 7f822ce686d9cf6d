/*
 * Hashes a file through one heap block of kHashBlockSize bytes, feeding each read to Sha256 while
 * counting the bytes hashed and keeping the first two bytes seen. start must come first: it
 * records the handle and resets the count and the head.
 */
#include "file_hash.h"

#include "last_error.h"

FileHash::FileHash(Reason reason) : reason_(reason), hash_(reason), block_(new unsigned char[kHashBlockSize])
{
}

Failure FileHash::start(HANDLE file)
{
    file_ = file;
    hashed_ = 0;
    headLength_ = 0;
    return hash_.start();
}

Failure FileHash::hashBlock(DWORD want, DWORD& read)
{
    read = 0;
    if (!ReadFile(file_, block_.get(), want, &read, nullptr))
        return LastErrorFailure(reason_);
    // The head fills across blocks until two bytes are kept, so a one-byte first read still gets
    // its second byte from the next block.
    for (DWORD i = 0; i < read && headLength_ < sizeof head_; ++i)
        head_[headLength_++] = block_[i];
    hashed_ += read;
    return hash_.add(block_.get(), read);
}

Failure FileHash::hashUpTo(uint64_t total)
{
    while (hashed_ < total) {
        const uint64_t left = total - hashed_;
        DWORD read = 0;
        const Failure failure = hashBlock(static_cast<DWORD>(left < kHashBlockSize ? left : kHashBlockSize), read);
        if (failure.failed())
            return failure;
        if (read == 0)
            return Fail(reason_, ERROR_HANDLE_EOF);  // it shrank while read
    }
    return kSuccess;
}

Failure FileHash::hashToEnd()
{
    for (;;) {
        DWORD read = 0;
        const Failure failure = hashBlock(static_cast<DWORD>(kHashBlockSize), read);
        // A zero-byte read is the end of the file and is returned as success.
        if (failure.failed() || read == 0)
            return failure;
    }
}

Failure FileHash::finish(unsigned char digest[kSha256Size])
{
    return hash_.finish(digest);
}
