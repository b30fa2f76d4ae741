#pragma once

// Counts heap allocations and frees made on the constructing thread while the guard
// lives (global operator new/delete, and malloc/free where no sanitizer owns them).
// Real-time tests arm one around process calls and require a count of zero.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    long allocations() const;
    long frees() const;
};
