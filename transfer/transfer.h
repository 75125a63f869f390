#pragma once

enum
{
    STATE_IDLE = 0,
    STATE_DATA = 1,
    STATE_TRAILER = 2,
    STATE_DONE = 3,
};

enum
{
    EVENT_START = 0,
    EVENT_TICK = 1,
};

// Seconds the completion step blocks before reporting; tests may shorten it.
extern int completion_pause_seconds;
