#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// Hands blocks of bytes from the thread that receives a request to the thread
// that parses it, holding at most a few blocks so that memory stays flat.
class ChunkPipe
{
public:
    explicit ChunkPipe(size_t maxBlocks = 8);

    // False once the reader has given up; the block is then dropped.
    bool push(std::string block);
    // No more blocks will come.
    void close();
    // The next block; false when the pipe is closed and empty.
    bool pop(std::string& block);
    // The reader stops early; writers are released.
    void abandon();

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::string> _blocks;
    size_t _maxBlocks;
    bool _closed = false;
    bool _abandoned = false;
};
