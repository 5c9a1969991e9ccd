// Lines read while a search runs.
#pragma once

// Size of the line buffer of a poll: longer lines arrive in pieces.
constexpr int POLL_LINE_SIZE = 255;

// When input is waiting, reads one line and acts on "quit", "stop",
// "ponderhit" and "isready"; any other line is dropped. Main thread only.
void poll_input();
