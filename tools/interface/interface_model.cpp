#include "tools/interface/interface_model.h"

#include <algorithm>

void InterfaceModel::Take(std::vector<unsigned char> message, Clock::time_point now)
{
    if (faults_.corrupt_every > 0)
        for (unsigned char& b : message) {
            if (b >= 0x80)
                continue;
            if (++data_bytes_ % faults_.corrupt_every == 0)
                b ^= 0x01; // a data byte still, and another one
        }
    if (faults_.cut_after > 0 && message.size() > size_t(faults_.cut_after))
        message.resize(size_t(faults_.cut_after));
    Clock::time_point due = now;
    if (faults_.bytes_per_second > 0) {
        using std::chrono::microseconds;
        const auto per_byte = [&](long bytes) {
            return microseconds(bytes * 1000000LL / faults_.bytes_per_second);
        };
        // What still waits for the wire now.
        const long waiting = wire_free_ > now
                                 ? long(std::chrono::duration_cast<microseconds>(wire_free_ - now).count() *
                                        faults_.bytes_per_second / 1000000LL)
                                 : 0;
        if (waiting + long(message.size()) > faults_.buffer_bytes)
            return;
        wire_free_ = std::max(wire_free_, now) + per_byte(long(message.size()));
        due = wire_free_;
    }
    queue_.push_back({due, std::move(message)});
}

std::vector<InterfaceModel::Out> InterfaceModel::Due(Clock::time_point now)
{
    std::vector<Out> due;
    while (!queue_.empty() && queue_.front().due <= now) {
        due.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    return due;
}

InterfaceModel::Clock::time_point InterfaceModel::NextDue() const
{
    return queue_.empty() ? Clock::time_point::max() : queue_.front().due;
}
