#pragma once

namespace zeplo::test {

// While one lives, every operator new on the thread that made it throws std::bad_alloc, as it does
// when memory has run out. The test program that uses it links the replacement operators.
class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace zeplo::test
