#pragma once

// The only way the program waits: keeps the user interface running for `milliseconds` and returns
// when they have passed. Sleeps in the event loop between events, so a two-hour job does not keep
// a core busy. handleEvents(0) processes what is pending once.
void handleEvents(int milliseconds);
