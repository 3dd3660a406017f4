#pragma once

// How the process's allocator treats large blocks. A full sync holds a year
// of vouchers as one answer of tens of megabytes and handles it in pieces of
// about a megabyte; glibc would raise its mmap threshold after the first
// large block is freed and then serve such blocks from heaps that keep their
// freed pages, so the peak would grow by year. Call once at start.
class MemoryTuning
{
public:
    static void apply();
};
