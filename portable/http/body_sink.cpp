#include "http/body_sink.h"

Failure MemorySink::begin(uint64_t offset, uint64_t total)
{
    bytes_.clear();
    if (offset != 0)
        return Fail(Reason::WholeBodyExpected, offset);  // nothing is ever resumed into memory
    if (total > capacity_)
        return Fail(Reason::LengthOverCap, total, capacity_);
    return kSuccess;
}

Failure MemorySink::write(const char* data, size_t length)
{
    // A body past the capacity is refused; memory refused for one within it
    // throws, as every allocation does.
    if (length > capacity_ - bytes_.size())
        return Fail(Reason::BodyOverCap, capacity_);
    bytes_.append(data, length);
    return kSuccess;
}
