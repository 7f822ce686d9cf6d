#pragma once
#include "diagnosis/failure.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Where a fetch puts the body it receives. The fetch decides where the body
// ends and whether it is acceptable; the sink only stores it.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The reply's head was accepted. The body continues the resource from
    // `offset` (0: it is the whole resource, and anything stored before is
    // dropped); `total` is the whole resource's expected length, 0 when
    // unknown. Called once per fetch, before any bytes.
    virtual Failure begin(uint64_t offset, uint64_t total) = 0;
    virtual Failure write(const char* data, size_t length) = 0;
};

// Keeps the body in memory, refusing to grow past its capacity.
class MemorySink : public BodySink {
public:
    explicit MemorySink(size_t capacity) : capacity_(capacity) {}
    Failure begin(uint64_t offset, uint64_t total) override;
    Failure write(const char* data, size_t length) override;
    const std::string& bytes() const { return bytes_; }

private:
    size_t capacity_;
    std::string bytes_;
};
