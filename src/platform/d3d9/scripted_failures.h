#pragma once
// Failures a test scripts for calls of one kind: each call key keeps a queue
// of results, each failing `times` calls after letting `after` calls pass.
#include <windows.h>

#include <deque>
#include <map>

namespace platform {

template <class Call>
class ScriptedFailures {
public:
    void add(Call call, HRESULT result, int times, int after) {
        if (times <= 0) return;
        queues_[call].push_back({result, times, after < 0 ? 0 : after});
    }
    void clear() { queues_.clear(); }
    // The result the next call of this kind gets: S_OK unless one is scripted.
    HRESULT next(Call call) {
        auto it = queues_.find(call);
        if (it == queues_.end() || it->second.empty()) return S_OK;
        Failure & front = it->second.front();
        if (front.after > 0) {
            --front.after;
            return S_OK;
        }
        HRESULT result = front.result;
        if (--front.times == 0) it->second.pop_front();
        return result;
    }

private:
    struct Failure {
        HRESULT result;
        int times;
        int after;
    };
    std::map<Call, std::deque<Failure>> queues_;
};

}  // namespace platform
