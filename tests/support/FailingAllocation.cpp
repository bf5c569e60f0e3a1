#include "support/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace zeplo::test {
namespace {

thread_local int failing = 0;

void* Allocate(std::size_t size) {
    if (failing > 0) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

FailingAllocations::FailingAllocations() {
    ++failing;
}

FailingAllocations::~FailingAllocations() {
    --failing;
}

} // namespace zeplo::test

void* operator new(std::size_t size) {
    return zeplo::test::Allocate(size);
}

void* operator new[](std::size_t size) {
    return zeplo::test::Allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}
