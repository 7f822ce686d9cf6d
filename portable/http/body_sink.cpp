#include "http/body_sink.h"

#include <new>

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
    if (length > capacity_ - bytes_.size())
        return Fail(Reason::BodyOverCap, capacity_);
    try {
        bytes_.append(data, length);
    } catch (const std::bad_alloc&) {
        return Fail(Reason::OutOfMemory);
    }
    return kSuccess;
}
