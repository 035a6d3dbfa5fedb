#pragma once

#include <functional>

// The test process runs no dispatch loop of its own (modal loops are off in this
// build), so tests that wait for posted messages, timers or async updates run
// the message queue themselves, on the thread that created the message manager.

// Delivers every message that arrives during the next `milliseconds`.
void pumpMessages (int milliseconds);

// Delivers messages until `done` returns true or `timeoutMilliseconds` pass;
// returns the last value of `done`.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds);
