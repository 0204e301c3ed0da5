/*
 * Keeps posted messages in a fixed ring addressed by age, so scans and removals work on positions
 * counted from the oldest entry. The quit request lives outside the ring as a flag and a code, so
 * a full ring can't lose it. Taking a message scans the ring first and turns to the flag only when
 * no entry matches.
 */
#include "platform/soft/soft_message_queue.h"

namespace {

constexpr int32_t QUEUE_LENGTH = 256;

// The posted messages, oldest first, in a ring.
Message queue[QUEUE_LENGTH] = {};
int32_t queue_head = 0;
int32_t queue_count = 0;
bool quit_posted = false;
int32_t quit_code = 0;

Message& entry_at(int32_t index)
{
    // With the head at 250, index 10 wraps to slot 4.
    return queue[(queue_head + index) % QUEUE_LENGTH];
}

bool matches(const Message& message, WindowHandle window, uint32_t filter_min, uint32_t filter_max)
{
    if (window != nullptr && message.window != window) return false;
    if (filter_min == 0 && filter_max == 0) return true;
    return message.message >= filter_min && message.message <= filter_max;
}

void remove_at(int32_t index)
{
    if (index == 0) {
        queue_head = (queue_head + 1) % QUEUE_LENGTH;
    } else {
        // Closing the gap moves younger entries down one place, which keeps their order.
        for (int32_t i = index; i + 1 < queue_count; ++i) entry_at(i) = entry_at(i + 1);
    }
    --queue_count;
}

}  // namespace

void queue_message(const Message& message, bool first)
{
    if (queue_count == QUEUE_LENGTH) return;
    // Adding QUEUE_LENGTH keeps the dividend from going negative: head 0 steps back to 255.
    if (first) queue_head = (queue_head + QUEUE_LENGTH - 1) % QUEUE_LENGTH;
    queue[first ? queue_head : (queue_head + queue_count) % QUEUE_LENGTH] = message;
    ++queue_count;
}

bool take_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove, uint32_t time)
{
    for (int32_t i = 0; i < queue_count; ++i) {
        if (!matches(entry_at(i), window, filter_min, filter_max)) continue;
        *message = entry_at(i);
        if ((remove & PM_REMOVE) != 0) remove_at(i);
        return true;
    }
    // The window plays no part here, only the message filter.
    const bool quit_wanted =
        (filter_min == 0 && filter_max == 0) || (WM_QUIT >= filter_min && WM_QUIT <= filter_max);
    if (!quit_posted || !quit_wanted) return false;
    *message = {};
    message->message = WM_QUIT;
    message->wparam = static_cast<WindowParam>(quit_code);
    message->time = time;
    if ((remove & PM_REMOVE) != 0) quit_posted = false;
    return true;
}

void drop_messages(WindowHandle window)
{
    for (int32_t i = 0; i < queue_count;) {
        if (entry_at(i).window == window) {
            // The next entry has slid into position i, so i must not advance.
            remove_at(i);
        } else {
            ++i;
        }
    }
}

void post_quit_message(int32_t exit_code)
{
    quit_posted = true;
    quit_code = exit_code;
}
