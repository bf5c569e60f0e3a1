/*
 * Replaces the global operator new and delete of the program it is linked into, so that a test can
 * make allocation fail on demand. A FailingAllocations object raises a per-thread counter for its
 * lifetime, and each form of new checks that counter before it asks malloc or aligned_alloc for
 * memory.
 */
#include "support/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace zeplo::test {
namespace {

// A count rather than a flag lets scopes nest: with two alive it is 2, and ending the inner one
// leaves 1, still failing. Being per thread, it needs each object destroyed on the thread that
// made it.
thread_local int failing = 0;

void* Allocate(std::size_t size) {
    if (failing > 0) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, but operator new must return a real pointer even for size 0.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    // Rounding up example: 40 bytes at alignment 32 become (40 + 31) / 32 * 32 = 64.
    const auto align = static_cast<std::size_t>(alignment);
    if (failing > 0) {
        throw std::bad_alloc();
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) {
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

// Every form the library may call, so that no block is made by one allocator and freed by another.
void* operator new(std::size_t size) {
    return zeplo::test::Allocate(size);
}

void* operator new[](std::size_t size) {
    return zeplo::test::Allocate(size);
}

// Reports failure by null, since an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return zeplo::test::failing > 0 ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return zeplo::test::AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return zeplo::test::AllocateAligned(size, alignment);
}

// None of the delete forms looks at the counter, so memory can be released while allocation fails.
// free accepts blocks from both malloc and aligned_alloc.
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

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
    std::free(block);
}

void operator delete(void* block, std::align_val_t /*alignment*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    std::free(block);
}
