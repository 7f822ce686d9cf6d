#include "file_bytes.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const char* path, std::string& content)
{
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return false;
    content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return true;
}
