#include "platform/com/RunningObjectTable.h"

#include <map>
#include <mutex>
#include <random>

#include <sys/random.h>

namespace orbica::com {

namespace {

struct TableState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ILibraryStreamSource>> sources; // by token
};

TableState& State()
{
    static TableState state;
    return state;
}

std::string NewToken()
{
    unsigned char bytes[16];
    size_t done = 0;
    while (done < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < sizeof bytes) {
        std::random_device device; // getrandom unavailable: still unpredictable
        for (size_t i = done; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(device());
    }
    static const char* digits = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

} // namespace

RunningObjectTable& RunningObjectTable::Instance()
{
    static RunningObjectTable table;
    return table;
}

std::string RunningObjectTable::Register(std::shared_ptr<ILibraryStreamSource> source)
{
    std::lock_guard lock(State().mutex);
    std::string token;
    do {
        token = NewToken();
    } while (State().sources.count(token));
    State().sources[token] = std::move(source);
    return token;
}

void RunningObjectTable::Revoke(const std::string& token)
{
    std::lock_guard lock(State().mutex);
    State().sources.erase(token);
}

std::shared_ptr<ILibraryStreamSource> RunningObjectTable::Find(const std::string& token) const
{
    if (token.empty())
        return nullptr;
    std::lock_guard lock(State().mutex);
    auto found = State().sources.find(token);
    return found == State().sources.end() ? nullptr : found->second;
}

} // namespace orbica::com
