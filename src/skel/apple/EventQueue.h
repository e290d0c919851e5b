#pragma once
// The app-event ring: 256 slots under one mutex. The app's UI thread posts, mainThread
// drains. Usable from program start: the app posts before mainThread exists, and
// EventQueue_Init (the first step of mainThread) drops whatever came before it.

class IReEvent;

enum { kEventQueueSize = 256 };

// mainThread, once: resets the touch slots, then deletes every held event unprocessed
// and empties the ring.
void EventQueue_Init();

// Any thread. Takes ownership of the event and returns 1. On a full ring the oldest
// unread event is deleted unprocessed to make room. A null event is refused (0).
int EventQueue_Post(IReEvent* event);

// mainThread only. Processes unread events one at a time in posting order, outside the
// lock, deleting each after its Process; events posted meanwhile (also from inside a
// Process) are handled in the same drain.
void EventQueue_Drain();
